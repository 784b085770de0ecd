#include "host/cli/version_text.hpp"

namespace morvo::host {

std::string versionText() {
  return "morvo " MORVO_VERSION
         "\n"
         "Copyright (C) 2026 the morvo developers.\n"
         "License GPL-2.0-or-later: GNU GPL version 2 or later\n"
         "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "Its built-in BIOS fonts are made from console-data's fonts, licensed under\n"
         "the GNU GPL version 2, so the program as built is distributed under version 2.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace morvo::host
