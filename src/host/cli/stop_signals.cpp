#include "host/cli/stop_signals.hpp"

#include <csignal>
#include <cstring>

namespace morvo::host {

namespace {

volatile std::sig_atomic_t caught_signal = 0;

void noteSignal(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int caughtStopSignal() {
  return caught_signal;
}

void stopAsSignal(int signal_number) {
  noteSignal(signal_number);
}

std::string signalName(int signal_number) {
  const char* abbreviation = sigabbrev_np(signal_number);
  const char* description = strsignal(signal_number);
  return std::string("SIG") + (abbreviation ? abbreviation : "?") + " (" +
         (description ? description : "?") + ")";
}

}  // namespace morvo::host
