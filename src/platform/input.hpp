#pragma once

#include <string>

namespace morvo::platform {

// A key: one character, or code 0 and the scan code. Empty when none waits.
using Key = std::string;

Key pollKey();
Key waitKey();

}  // namespace morvo::platform
