#include "platform/program.hpp"

#include <cstdio>
#include <utility>

#include "machine/machine.hpp"
#include "platform/display.hpp"
#include "platform/error_report.hpp"
#include "platform/files.hpp"

namespace morvo::platform {

namespace {

EndReason ending_underway = EndReason::normal;

void writeToStandardError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::function<void(const std::string&)>& messageSink() {
  static std::function<void(const std::string&)> sink = writeToStandardError;
  return sink;
}

// The host stopped the run: it ends at once, without the presentation's own
// ending and without the return to the text mode, which nobody would see.
// Like Escape, closing the window is the person ending the run, and a
// failure message or run-time error report on its way out keeps its reason;
// a signal or a lost display is said as what it is.
EndReason reasonOfHostQuit(machine::HostQuit::Cause cause) {
  switch (cause) {
    case machine::HostQuit::Cause::signal:
      return EndReason::signal;
    case machine::HostQuit::Cause::displayLost:
      return EndReason::displayLost;
    case machine::HostQuit::Cause::quitKey:
      return EndReason::quit;
    case machine::HostQuit::Cause::until:
      return EndReason::until;
    case machine::HostQuit::Cause::windowClosed:
      break;
  }
  return ending_underway == EndReason::normal ? EndReason::escape : ending_underway;
}

EndReason endAtHostQuit(machine::HostQuit::Cause cause) {
  machine::Machine& m = pc();
  closeAllFiles();
  const EndReason reason = reasonOfHostQuit(cause);
  m.notifyBeforeEnd();
  m.trace(machine::TraceEvent::End{.reason = endReasonName(reason)});
  return reason;
}

}  // namespace

const char* endReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::normal:
      return "normal";
    case EndReason::escape:
      return "escape";
    case EndReason::failure:
      return "failure";
    case EndReason::error:
      return "error";
    case EndReason::eof:
      return "eof";
    case EndReason::quit:
      return "quit";
    case EndReason::until:
      return "until";
    // The trace names its end reasons from a fixed list: a lost display is
    // the host stopped from outside, as a signal stops it; the exit status
    // tells the two apart.
    case EndReason::signal:
    case EndReason::displayLost:
      return "signal";
  }
  return "normal";
}

int exitCodeFor(EndReason reason) {
  switch (reason) {
    case EndReason::failure:
      return 1;
    case EndReason::error:
      return 2;
    default:
      return 0;
  }
}

void raiseError(const char* message) {
  throw RunTimeError{message};
}

void bind(machine::Machine* machine) {
  resetOpenFiles();
  bound_machine = machine;
}

void setMessageSink(std::function<void(const std::string&)> sink) {
  messageSink() = sink ? std::move(sink) : writeToStandardError;
}

void emitMessage(const std::string& line) {
  pc().trace(machine::TraceEvent::Message{.text = line});
  messageSink()(line);
}

EndReason endingUnderway() {
  return ending_underway;
}
void setEndingUnderway(EndReason reason) {
  ending_underway = reason;
}

EndReason runProgram(machine::Machine& machine, const std::function<void()>& entry) {
  bind(&machine);
  setEndingUnderway(EndReason::normal);
  try {
    try {
      entry();
      endProgram(EndReason::normal);
    } catch (const RunTimeError& error) {
      reportRunTimeError(error);
    }
  } catch (const ProgramEnd& end) {
    return end.reason;
  } catch (const machine::HostQuit& quit) {
    return endAtHostQuit(quit.cause);
  }
  return EndReason::normal;
}

void traceStart(machine::Machine& machine) {
  const machine::TimeOfDay t = machine.timeOfDay();
  char tod[16];
  std::snprintf(tod, sizeof tod, "%02d:%02d:%02d.%02d", t.hours, t.minutes, t.seconds,
                t.hundredths);
  machine.trace(machine::TraceEvent::Start{.time_of_day = tod});
}

void endProgram(EndReason reason) {
  machine::Machine& m = pc();
  closeAllFiles();
  if (m.vga().mode() != machine::VideoMode::text03) {
    m.notifyBeforeModeChange();
    m.vga().setMode(machine::VideoMode::text03);
    m.trace(machine::TraceEvent::Mode{.mode = 0x03});
    m.charge(m.costs().set_mode_ns);
  }
  m.notifyBeforeEnd();
  m.trace(machine::TraceEvent::End{.reason = endReasonName(reason)});
  throw ProgramEnd{reason};
}

void failProgram(const std::string& message) {
  setEndingUnderway(EndReason::failure);
  printText(message, true);
  emitMessage(message);
  endProgram(EndReason::failure);
}

}  // namespace morvo::platform
