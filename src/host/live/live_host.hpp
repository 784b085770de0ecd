#pragma once

#include <string>

namespace morvo::host {

class Session;

// A host a person watches (a window): it runs the session to its end,
// paced by the wall clock, showing and playing it and typing the person's
// keys, with the host's own keys to pause, seek and stop it.
class LiveHost {
 public:
  virtual ~LiveHost() = default;
  virtual void run(Session& session) = 0;
  // After the run: the failure message or run-time error report it ended
  // with, which the screen showed only until the text mode returned. The
  // person sees it before the window goes.
  virtual void showEndMessage(const std::string& /*message*/) {}
};

}  // namespace morvo::host
