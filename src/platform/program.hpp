#pragma once

#include <functional>
#include <string>

namespace morvo::machine {
class Machine;
}

namespace morvo::platform {

// How a run ended; the trace's `end` reasons. The host stops a run on a
// signal, when its display went away, at the person's quit key, or at the
// emulated time it was told to end.
enum class EndReason { normal, escape, failure, error, eof, signal, displayLost, quit, until };

const char* endReasonName(EndReason reason);
// The process exit code for a run that the presentation ended: 0 for a
// normal end, an Escape or the end of the input, 1 after a failure message,
// 2 after a run-time error report. The host gives the codes of its own
// stops.
int exitCodeFor(EndReason reason);

// Thrown by `endProgram`; only `runProgram` and test harnesses catch it.
struct ProgramEnd {
  EndReason reason = EndReason::normal;
};

// Thrown by a service that meets a value it names as an error; `runProgram`
// turns it into the run-time error report.
struct RunTimeError {
  std::string message;
};

// The run-time error messages of the services.
namespace errors {
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kBadFileNameOrNumber = "Bad file name or number";
inline constexpr const char* kFileAlreadyOpen = "File already open";
inline constexpr const char* kBadRecordNumber = "Bad record number";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kPathFileAccessError = "Path/File access error";
}  // namespace errors

[[noreturn]] void raiseError(const char* message);

// Runs `entry` as the program on `machine`: binds the services to it, and
// returns how the run ended once `endProgram` was reached, by any way out,
// or once the host quit (the window was closed, a signal came, the display
// went away).
EndReason runProgram(machine::Machine& machine, const std::function<void()>& entry);

// Starts the trace of a run with the machine's time of day.
void traceStart(machine::Machine& machine);

// Closes all files, returns the display to the mode of the start when it was
// changed, and ends the program. Never returns.
[[noreturn]] void endProgram(EndReason reason = EndReason::normal);

// A stage's failure: prints `message` with a line end at the cursor (and on
// the host's standard error), then ends the program.
[[noreturn]] void failProgram(const std::string& message);

// How the run is ending while its failure message or run-time error report
// is still on its way out (normal while none is): a window closed meanwhile
// ends the run with that reason.
EndReason endingUnderway();
void setEndingUnderway(EndReason reason);

// The machine the services act on; set by `runProgram`. Every service
// reaches it, so finding it costs no call.
inline machine::Machine* bound_machine = nullptr;
inline machine::Machine& pc() {
  return *bound_machine;
}
void bind(machine::Machine* machine);

// Where failure messages and run-time error reports go besides the screen:
// the host's standard error by default.
void setMessageSink(std::function<void(const std::string&)> sink);
void emitMessage(const std::string& line);

}  // namespace morvo::platform
