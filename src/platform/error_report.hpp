#pragma once

#include <string>

#include "platform/program.hpp"

namespace morvo::platform {

// The module name and the code location shown in the run-time error
// report: the program is one module, its code at the start of its segment.
inline constexpr const char* kModuleName = "MORVO   ";
inline constexpr const char* kCodeLocation = "1000:0000";

// The report's line: message, module and code location.
std::string runTimeErrorLine(const RunTimeError& error);

// Prints the run-time error report at the cursor, waits for a key when the
// console is not redirected, and ends the program.
[[noreturn]] void reportRunTimeError(const RunTimeError& error);

}  // namespace morvo::platform
