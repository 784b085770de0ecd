#include "host/cli/exit_status.hpp"

namespace morvo::host {

int exitStatusFor(platform::EndReason reason, int stop_signal, bool output_failed) {
  if (reason == platform::EndReason::signal) return kSignalExitBase + stop_signal;
  if (reason == platform::EndReason::displayLost) return kDisplayLostExitCode;
  const int presentation_code = platform::exitCodeFor(reason);
  return presentation_code == 0 && output_failed ? kOutputFailedExitCode : presentation_code;
}

std::string exitStatusText() {
  return "\nExit status:\n"
         "  0      the presentation ended normally, by Escape, or at the end of its input\n"
         "  1      it ended with a failure message\n"
         "  2      it ended with a run-time error report\n"
         "  64     an option cannot be used, or an output would overwrite a file it reads\n"
         "  69     the display was lost\n"
         "  71     the host ran out of memory or threads; the outputs were finished as\n"
         "         far as they could be\n"
         "  74     the run ended well, but an output (trace, capture, recording) could\n"
         "         not be written; the run went on without it\n"
         "  128+N  stopped by signal N (SIGHUP 129, SIGINT 130, SIGTERM 143, or SIGPIPE\n"
         "         141 when nobody reads the trace's pipe), every output finished\n";
}

}  // namespace morvo::host
