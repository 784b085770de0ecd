// The window's drawing of the melt, without a display: at each refresh of
// the melt, what the window does with the picture before it hands it to the
// server (the VGA looked at, the changed areas found and scaled into a
// 1280x960 letterbox held in memory). The run itself is advanced outside
// the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/shipped_run.hpp"
#include "host/live/view_geometry.hpp"
#include "host/outputs/screen_picture.hpp"
#include "host/sdl/sharp_scaler.hpp"
#include "host/session/session.hpp"
#include "platform/program.hpp"

namespace {

using morvo::machine::Nanoseconds;
using Clock = std::chrono::steady_clock;

// The melt's first and last block in the shipped run, as its trace gives them.
constexpr Nanoseconds kMeltFrom_ns = 20'000'000'000;
constexpr Nanoseconds kMeltTo_ns = 25'790'000'000;
constexpr morvo::host::ViewSize kBox{1280, 960};
// As the window draws.
constexpr int kBandRows = 8;

void windowDrawMelt(benchmark::State& state) {
  morvo::platform::setMessageSink([](const std::string&) {});
  std::vector<uint8_t> window(static_cast<std::size_t>(kBox.width) * kBox.height * 4);
  const auto pitch = static_cast<std::size_t>(kBox.width) * 4;
  int64_t refreshes = 0;
  int64_t drawn_pixels = 0;
  double drawing_s = 0;
  for (auto _ : state) {
    morvo::host::SessionSettings settings;
    settings.machine = morvo::bench::shippedRunConfig();
    morvo::host::Session session(settings);
    session.advanceTo(kMeltFrom_ns);
    double melt_s = 0;
    morvo::host::ScreenPicture picture;
    morvo::host::SharpScaler scaler;
    picture.update(session.vga());
    picture.takeChanges(kBandRows);
    const morvo::host::PixelPalette palette = morvo::host::pixelPalette(picture.colours(), {});
    scaler.scale(picture.indices(), palette, {picture.width(), picture.height()}, kBox,
                 window.data(), pitch);
    while (session.now() < kMeltTo_ns) {
      session.advanceTo(session.nextRefreshAt());
      const Clock::time_point started = Clock::now();
      if (picture.update(session.vga())) {
        for (const morvo::host::ViewRect& changed : picture.takeChanges(kBandRows)) {
          const morvo::host::ViewRect drawn =
              scaler.rescale(picture.indices(), palette, {picture.width(), picture.height()}, kBox,
                             window.data(), pitch, changed);
          drawn_pixels += static_cast<int64_t>(drawn.width) * drawn.height;
        }
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
      melt_s += seconds;
      ++refreshes;
    }
    state.SetIterationTime(melt_s);
    drawing_s += melt_s;
  }
  benchmark::DoNotOptimize(window.data());
  state.counters["refresh_us"] = 1e6 * drawing_s / static_cast<double>(refreshes);
  state.counters["drawn_px_per_refresh"] =
      static_cast<double>(drawn_pixels) / static_cast<double>(refreshes);
}

BENCHMARK(windowDrawMelt)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
