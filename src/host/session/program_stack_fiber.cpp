#include <emscripten/fiber.h>

#include <cstddef>
#include <utility>

#include "host/session/program_stack.hpp"

namespace morvo::host {

namespace {

// The presentation's own calls, at their deepest, with room to spare.
constexpr std::size_t kProgramStackBytes = 1 << 20;
// What a switch saves of the calls on the side it leaves: the host's are a
// few frames, the program's the whole way down to its refresh.
constexpr std::size_t kHostSavedBytes = 16 << 10;
constexpr std::size_t kProgramSavedBytes = 64 << 10;

}  // namespace

// A fiber: a stack of its own that runs only when the host's stack switches
// to it, in the same thread, so the two never run at once. A switch unwinds
// the calls of the side it leaves into a buffer and rewinds those of the
// other.
struct ProgramStack::Impl {
  std::function<void()> body;
  emscripten_fiber_t host{};
  emscripten_fiber_t program{};
  alignas(16) std::byte program_stack[kProgramStackBytes];
  alignas(16) std::byte host_saved[kHostSavedBytes];
  alignas(16) std::byte program_saved[kProgramSavedBytes];
  bool started = false;
  bool finished = false;
  std::exception_ptr failure;

  // The program's side from its first switch on. The body's end switches
  // back for good: a fiber's entry never returns.
  static void run(void* self) {
    Impl& s = *static_cast<Impl*>(self);
    try {
      s.body();
    } catch (...) {
      s.failure = std::current_exception();
    }
    s.finished = true;
    emscripten_fiber_swap(&s.program, &s.host);
  }
};

ProgramStack::ProgramStack(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
}

ProgramStack::~ProgramStack() = default;

void ProgramStack::resume() {
  Impl& s = *impl_;
  if (s.finished) return;
  if (!s.started) {
    s.started = true;
    emscripten_fiber_init_from_current_context(&s.host, s.host_saved, sizeof s.host_saved);
    emscripten_fiber_init(&s.program, &Impl::run, &s, s.program_stack, sizeof s.program_stack,
                          s.program_saved, sizeof s.program_saved);
  }
  emscripten_fiber_swap(&s.host, &s.program);
  if (s.finished && s.failure) std::rethrow_exception(std::exchange(s.failure, nullptr));
}

void ProgramStack::yield() {
  Impl& s = *impl_;
  emscripten_fiber_swap(&s.program, &s.host);
}

bool ProgramStack::started() const {
  return impl_->started;
}

bool ProgramStack::finished() const {
  return impl_->finished;
}

}  // namespace morvo::host
