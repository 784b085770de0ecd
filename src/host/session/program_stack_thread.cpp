#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "host/session/program_stack.hpp"

namespace morvo::host {

// A thread of its own that runs only while its resumer waits: the handover
// is a mutex and one flag, so the two never run at once.
struct ProgramStack::Impl {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable turn_changed;
  bool program_turn = false;
  bool started = false;
  bool finished = false;
  std::exception_ptr failure;
  std::thread thread;

  void run() {
    {
      std::unique_lock lock(mutex);
      turn_changed.wait(lock, [this] { return program_turn; });
    }
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    finished = true;
    program_turn = false;
    turn_changed.notify_all();
  }
};

ProgramStack::ProgramStack(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
}

ProgramStack::~ProgramStack() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

void ProgramStack::resume() {
  Impl& s = *impl_;
  if (s.finished) return;
  if (!s.started) {
    s.started = true;
    s.thread = std::thread([&s] { s.run(); });
  }
  std::unique_lock lock(s.mutex);
  s.program_turn = true;
  s.turn_changed.notify_all();
  s.turn_changed.wait(lock, [&s] { return !s.program_turn; });
  if (s.finished && s.failure) {
    lock.unlock();
    std::rethrow_exception(std::exchange(s.failure, nullptr));
  }
}

void ProgramStack::yield() {
  Impl& s = *impl_;
  std::unique_lock lock(s.mutex);
  s.program_turn = false;
  s.turn_changed.notify_all();
  s.turn_changed.wait(lock, [&s] { return s.program_turn; });
}

bool ProgramStack::started() const {
  return impl_->started;
}

bool ProgramStack::finished() const {
  return impl_->finished;
}

}  // namespace morvo::host
