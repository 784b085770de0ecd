// A run whose thread-local block for a loaded library starts 16 bytes past
// a page boundary, as in one run in a few hundred of the window's, must end
// with its own exit status: the leak check at exit has to read that block
// without taking its first bytes for bounds.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using Touch = char* (*)();
  const auto touch = reinterpret_cast<Touch>(dlsym(library, "touchBlock"));
  if (!touch) return 2;

  // The block is the next chunk of its size: chunks of that size are taken
  // until the next one starts 16 bytes past a page.
  constexpr std::size_t kBlockBytes = 16;
  constexpr std::size_t kChunkStride = 32;
  constexpr std::uintptr_t kPage = 4096;
  std::array<void*, 1024> taken{};
  std::size_t count = 0;
  while (count < taken.size()) {
    void* chunk = std::malloc(kBlockBytes);
    taken[count++] = chunk;
    if ((reinterpret_cast<std::uintptr_t>(chunk) + kChunkStride) % kPage == 16) break;
  }
  const auto block = reinterpret_cast<std::uintptr_t>(touch());
  for (std::size_t i = 0; i < count; ++i) std::free(taken[i]);
  if (block % kPage != 16) {
    std::fprintf(stderr, "the block is at 0x%jx, not 16 bytes past a page\n",
                 static_cast<std::uintmax_t>(block));
    return 3;
  }
  return 0;
}
