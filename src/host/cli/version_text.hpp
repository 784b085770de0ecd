#pragma once

#include <string>

namespace morvo::host {

// What --version prints: the version on the first line, then the licence
// of the program and of the fonts built into it. The manual page's
// copyright section is made from it.
std::string versionText();

}  // namespace morvo::host
