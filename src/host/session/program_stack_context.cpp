#include <dlfcn.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "host/session/program_stack.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef MORVO_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace morvo::host {

namespace {

// As much as a thread of its own would get, with a guard page below it; the
// pages are taken only as the program's calls reach them.
constexpr std::size_t kProgramStackBytes = 8 << 20;

// The address sanitizer is told of every switch (so that it knows which
// stack runs), and its warning on the first swapcontext() would reach the
// program's standard error: the switches go to the C library's own
// swapcontext() there, past the sanitizer's stand-in for it.
int switchContext(ucontext_t* from, const ucontext_t* to) {
#ifdef MORVO_ADDRESS_SANITIZER
  using Swap = int (*)(ucontext_t*, const ucontext_t*);
  static const auto swap = [] {
    void* c_library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void* found = c_library ? dlsym(c_library, "swapcontext") : nullptr;
    return found ? reinterpret_cast<Swap>(found) : &swapcontext;
  }();
  return swap(from, to);
#else
  return swapcontext(from, to);
#endif
}

}  // namespace

// A stack of its own in the host's thread: a switch to the program and
// back is two context switches in user space, where a thread of its own
// cost a sleep and a wake-up on each side.
struct ProgramStack::Impl {
  std::function<void()> body;
  ucontext_t host{};
  ucontext_t program{};
  void* stack = nullptr;
  std::size_t guard_bytes = 0;
  bool started = false;
  bool finished = false;
  std::exception_ptr failure;
#ifdef MORVO_ADDRESS_SANITIZER
  void* host_fake_stack = nullptr;
  void* program_fake_stack = nullptr;
  const void* host_bottom = nullptr;
  std::size_t host_size = 0;
#endif

  void* programBottom() const {
    return static_cast<std::byte*>(stack) + guard_bytes;
  }

  void toProgram() {
#ifdef MORVO_ADDRESS_SANITIZER
    __sanitizer_start_switch_fiber(&host_fake_stack, programBottom(), kProgramStackBytes);
#endif
    switchContext(&host, &program);
#ifdef MORVO_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(host_fake_stack, nullptr, nullptr);
#endif
  }

  // `leaving` when the program's side will never be switched to again.
  void toHost(bool leaving) {
#ifdef MORVO_ADDRESS_SANITIZER
    __sanitizer_start_switch_fiber(leaving ? nullptr : &program_fake_stack, host_bottom, host_size);
#else
    (void)leaving;
#endif
    switchContext(&program, &host);
#ifdef MORVO_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(program_fake_stack, nullptr, nullptr);
#endif
  }

  // The program's side from its first switch on; its end switches back for
  // good.
  static void run(unsigned high, unsigned low) {
    const auto address = (static_cast<std::uintptr_t>(high) << 32) | low;
    Impl& s = *reinterpret_cast<Impl*>(address);
#ifdef MORVO_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(nullptr, &s.host_bottom, &s.host_size);
#endif
    try {
      s.body();
    } catch (...) {
      s.failure = std::current_exception();
    }
    s.finished = true;
    s.toHost(true);
  }

  void make() {
    guard_bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = guard_bytes + kProgramStackBytes;
    stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
      stack = nullptr;
      throw std::bad_alloc();
    }
    mprotect(stack, guard_bytes, PROT_NONE);
    getcontext(&program);
    program.uc_stack.ss_sp = programBottom();
    program.uc_stack.ss_size = kProgramStackBytes;
    program.uc_link = nullptr;
    // makecontext() passes int arguments: the address goes in two halves.
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&program, reinterpret_cast<void (*)()>(&Impl::run), 2,
                static_cast<unsigned>(address >> 32), static_cast<unsigned>(address));
  }

  ~Impl() {
    if (stack) munmap(stack, guard_bytes + kProgramStackBytes);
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
    s.make();
    s.started = true;
  }
  s.toProgram();
  if (s.finished && s.failure) std::rethrow_exception(std::exchange(s.failure, nullptr));
}

void ProgramStack::yield() {
  impl_->toHost(false);
}

bool ProgramStack::started() const {
  return impl_->started;
}

bool ProgramStack::finished() const {
  return impl_->finished;
}

}  // namespace morvo::host
