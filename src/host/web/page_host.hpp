#pragma once

#include <cstdint>
#include <vector>

#include "host/live/wall_clock_pacer.hpp"
#include "host/outputs/screen_picture.hpp"
#include "host/outputs/trace_writer.hpp"
#include "host/web/page_sound.hpp"
#include "machine/frontend.hpp"

namespace morvo::host {

// The emulated PC on the page's stage. Paced, it keeps emulated time in
// step with the wall clock as the window host does, with sound and a person
// at the keyboard; free, it runs as fast as it can, as the headless host
// does. Either way it hands the browser its turn often enough that the tab
// stays responsive: the presentation's thread is the browser's own, and a
// sleep here lets the page's events run, and the page's scripts see the
// trace up to there.
class PageHost : public machine::Frontend {
 public:
  PageHost(bool paced, TraceWriter& trace);

  void refresh(machine::Machine& machine) override;
  void beforeEnd(machine::Machine& machine) override;
  bool personAtKeyboard() const override { return paced_; }
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override;

 private:
  machine::Nanoseconds wallNs() const;
  void sleep(machine::Nanoseconds duration_ns);
  void keepPace(machine::Machine& machine);
  void takeKeys(machine::Machine& machine);
  // Draws the picture when it changed or the stage needs it.
  void show(const machine::Machine& machine);

  bool paced_ = true;
  TraceWriter& trace_;
  double started_ms_ = 0;
  machine::Nanoseconds last_sleep_ns_ = 0;
  WallClockPacer pacer_;
  ScreenPicture picture_;
  std::vector<uint8_t> rgba_;
  PageSound sound_;
};

}  // namespace morvo::host
