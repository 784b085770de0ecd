#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace morvo::host {

// The SDL functions that the window host calls, each under its name without
// the prefix.
// clang-format off
#define MORVO_SDL_FUNCTIONS(F) \
  F(ClearQueuedAudio) \
  F(CloseAudioDevice) \
  F(CreateRGBSurfaceWithFormat) \
  F(CreateRGBSurfaceWithFormatFrom) \
  F(CreateWindow) \
  F(Delay) \
  F(DestroyWindow) \
  F(FillRect) \
  F(FillRects) \
  F(FreeSurface) \
  F(GetCurrentVideoDriver) \
  F(GetDisplayBounds) \
  F(GetDisplayUsableBounds) \
  F(GetError) \
  F(GetQueuedAudioSize) \
  F(GetTicks64) \
  F(GetWindowBordersSize) \
  F(GetWindowDisplayIndex) \
  F(GetWindowFlags) \
  F(GetWindowSurface) \
  F(GetWindowWMInfo) \
  F(Init) \
  F(InitSubSystem) \
  F(LockSurface) \
  F(MapRGB) \
  F(OpenAudioDevice) \
  F(PauseAudioDevice) \
  F(PollEvent) \
  F(QueueAudio) \
  F(Quit) \
  F(QuitSubSystem) \
  F(SetHint) \
  F(SetHintWithPriority) \
  F(SetWindowFullscreen) \
  F(SetWindowIcon) \
  F(SetWindowMinimumSize) \
  F(SetWindowPosition) \
  F(SetWindowSize) \
  F(SetWindowTitle) \
  F(ShowCursor) \
  F(ShowSimpleMessageBox) \
  F(StartTextInput) \
  F(UnlockSurface) \
  F(UpdateWindowSurface) \
  F(UpdateWindowSurfaceRects) \
  F(UpperBlit) \
  F(WaitEventTimeout)
// clang-format on

// SDL, loaded when a window is first opened rather than linked: a run
// without a window (headless, --version) starts without it and the fifty
// libraries it brings (X11, Wayland, PulseAudio and theirs).
struct SdlLibrary {
#define MORVO_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  MORVO_SDL_FUNCTIONS(MORVO_SDL_POINTER)
#undef MORVO_SDL_POINTER
};

// Loads SDL on the first call; null, with the reason in `error`, when it
// cannot be loaded or lacks a function. It stays loaded for the life of the
// process.
const SdlLibrary* loadSdl(std::string& error);

// SDL's functions, once loadSdl succeeded; a process without SDL ends here
// with a message.
const SdlLibrary& sdl();

}  // namespace morvo::host
