#include "host/sdl/sdl_library.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace morvo::host {

namespace {

// The library that Debian's libsdl2-2.0-0 installs, by its soname.
constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

struct Loaded {
  SdlLibrary library;
  std::string failure;
  bool ok = false;
};

Loaded load() {
  Loaded loaded;
  // The handle is never closed: SDL's threads and state live as long as
  // the process.
  void* handle = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loaded.failure = std::string("SDL cannot be loaded: ") + (why ? why : kSdlSoname);
    return loaded;
  }
#define MORVO_SDL_LOOKUP(name)                                                      \
  loaded.library.name =                                                             \
      reinterpret_cast<decltype(loaded.library.name)>(dlsym(handle, "SDL_" #name)); \
  if (!loaded.library.name) {                                                       \
    loaded.failure = std::string(kSdlSoname) + " has no SDL_" #name;                \
    return loaded;                                                                  \
  }
  MORVO_SDL_FUNCTIONS(MORVO_SDL_LOOKUP)
#undef MORVO_SDL_LOOKUP
  loaded.ok = true;
  return loaded;
}

const Loaded& loadedOnce() {
  static const Loaded loaded = load();
  return loaded;
}

}  // namespace

const SdlLibrary* loadSdl(std::string& error) {
  const Loaded& loaded = loadedOnce();
  if (!loaded.ok) {
    error = loaded.failure;
    return nullptr;
  }
  return &loaded.library;
}

const SdlLibrary& sdl() {
  std::string error;
  const SdlLibrary* library = loadSdl(error);
  if (!library) {
    std::fprintf(stderr, "morvo: %s\n", error.c_str());
    std::abort();
  }
  return *library;
}

}  // namespace morvo::host
