#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace morvo::host {

// The presentation runs on a stack of its own, so that the host holds the
// loop: resume() runs the program until it yields (at a display refresh) or
// returns, and yield() hands control back to whoever resumed it. Exactly
// one side runs at any moment, so the program and its host never touch the
// machine at the same time, and a run is as deterministic as on one stack.
class ProgramStack {
 public:
  explicit ProgramStack(std::function<void()> body);
  ~ProgramStack();
  ProgramStack(const ProgramStack&) = delete;
  ProgramStack& operator=(const ProgramStack&) = delete;

  // Runs the body until it yields or returns; an exception that leaves the
  // body is thrown again here. Only once it yielded may it be resumed
  // again.
  void resume();
  // Called by the body: waits until the next resume().
  void yield();
  bool started() const;
  bool finished() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morvo::host
