#pragma once

#include <string>

namespace morvo::platform {

// A key: one character, or code 0 and the scan code. Empty when none waits.
using Key = std::string;

Key pollKey();
// Waits for a key and takes one character: a key without a character code
// leaves its scan code for the next read.
Key waitKey();

}  // namespace morvo::platform
