#include "platform/error_report.hpp"

#include <cstdio>

#include "machine/machine.hpp"
#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"

namespace morvo::platform {

namespace {

// Prints through the console: at the cursor, in the current mode, wrapping
// and scrolling like any other text.
void consoleLineEnd() {
  printText("", true);
}

}  // namespace

std::string runTimeErrorLine(const RunTimeError& error) {
  return error.message + " in module " + kModuleName + " at address " + kCodeLocation;
}

void reportRunTimeError(const RunTimeError& error) {
  machine::Machine& m = pc();
  setEndingUnderway(EndReason::error);
  const std::string line = runTimeErrorLine(error);
  consoleLineEnd();
  printText(line, true);
  emitMessage(line);
  if (!m.standardInput().redirected()) {
    consoleLineEnd();
    printText("Hit any key to return to system", false);
    // A short pause, so that a key already on its way does not count.
    const float start = timeOfDay();
    while (timeOfDay() - start < 0.1f && timeOfDay() >= start) {
    }
    m.keyboard().flush();
    // With no key to come (a headless run without one scripted), the report
    // does not wait for one.
    if (m.keyMayArrive()) waitKey();
    consoleLineEnd();
  }
  endProgram(EndReason::error);
}

}  // namespace morvo::platform
