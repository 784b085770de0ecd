// Preloaded into a run of the binary, this library makes the host short of
// memory or threads the way a tight `ulimit -v` does, but at a point the
// test chooses, and the same in a sanitizer build (whose allocator never
// throws std::bad_alloc and cannot run under a limit of address space):
//
//   SCARCE_THREADS=none          no thread can be started (EAGAIN)
//   SCARCE_MEMORY_AFTER=BYTES    once BYTES have been asked of operator new,
//                                every later request fails
//   SCARCE_MEMORY_IN=run|workers where: the run's own thread (the process's
//                                first one), or every other thread; both
//                                when unset
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long long budget() {
  static const long long bytes = [] {
    const char* text = std::getenv("SCARCE_MEMORY_AFTER");
    return text ? std::atoll(text) : -1;
  }();
  return bytes;
}

bool scarceHere() {
  static const char* where = std::getenv("SCARCE_MEMORY_IN");
  if (!where) return true;
  const bool run_thread = gettid() == getpid();
  return std::strcmp(where, "run") == 0 ? run_thread : !run_thread;
}

std::atomic<long long> asked{0};

void* allocate(std::size_t size, std::size_t alignment) {
  if (budget() >= 0 && scarceHere() &&
      asked.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size) > budget()) {
    throw std::bad_alloc();
  }
  const std::size_t bytes = size == 0 ? 1 : size;
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment)
                : std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size, 0);
}
void* operator new[](std::size_t size) {
  return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  const char* threads = std::getenv("SCARCE_THREADS");
  if (threads && std::strcmp(threads, "none") == 0) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, start, argument);
}
