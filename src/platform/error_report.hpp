#pragma once

#include <string>

#include "platform/program.hpp"

namespace morvo::platform {

// The module name shown in the run-time error report.
inline constexpr const char* kModuleName = "MORVO   ";

// The report's line: message, module and code location.
std::string runTimeErrorLine(const RunTimeError& error);

// Prints the run-time error report at the cursor, waits for a key when the
// console is not redirected, and ends the program.
[[noreturn]] void reportRunTimeError(const RunTimeError& error);

}  // namespace morvo::platform
