#include "host/cli/stop_signals.hpp"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace morvo::host {

namespace {

volatile std::sig_atomic_t caught_signal = 0;
pthread_t main_thread;

void noteSignal(int signal_number) {
  if (caught_signal == 0) caught_signal = signal_number;
}

// The kernel hands a signal to any thread that does not block it. The run's
// own thread is the one that may wait in a call (an open of a FIFO, a read)
// that only the signal's interruption ends, so one caught elsewhere is sent
// on to it.
void catchSignal(int signal_number) {
  const int saved_errno = errno;
  noteSignal(signal_number);
  if (!pthread_equal(pthread_self(), main_thread)) pthread_kill(main_thread, signal_number);
  errno = saved_errno;
}

}  // namespace

void catchStopSignals() {
  main_thread = pthread_self();
  struct sigaction action {};
  action.sa_handler = catchSignal;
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
