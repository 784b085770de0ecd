#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/session/session.hpp"
#include "host/web/page_sound.hpp"
#include "machine/vga.hpp"

namespace morvo::host {

// The emulated PC on the page's stage, as a loop over its session that the
// page's script turns: each turn runs the session up to the emulated time
// the script asks for (paced by the wall clock, or free), then the picture
// is drawn when it changed and the card's new bytes go to Web Audio. Paced,
// a person sits at the keyboard and hears the card; free, nobody does, as
// in a headless run. Its trace, when asked for, is the panel's module's
// (page_watch.cpp).
class PageHost {
 public:
  PageHost(SessionSettings settings, bool paced);

  void advanceTo(machine::Nanoseconds target_ns);
  void step();
  void setPaused(bool paused) { session_.setPaused(paused); }
  // False, with the reason, when the run cannot go back.
  bool seek(machine::Nanoseconds target_ns, std::string& refusal);
  // The run again from power-on to where it stands, unheard, for a reader
  // of its events added since; false, with the reason, when it cannot go
  // back.
  bool replay(std::string& refusal);
  void type(machine::Keystroke key) { session_.type(key); }
  // Draws the picture when it changed or the stage needs it.
  void show();

  const Session& session() const { return session_; }
  Session& session() { return session_; }
  // Once the run ended: the exit code the native program would give.
  int finish();

 private:
  machine::Nanoseconds wallNs() const;
  // After the session ran: its sound to the browser.
  void afterRun();
  struct RowSpan {
    int first = 0;
    int count = 0;
  };
  // Renders the VGA's picture and gives the rows that differ from the one
  // rendered before: all of them when its size changed, none when no pixel
  // did.
  RowSpan renderChangedRows(const machine::Vga& vga);

  Session session_;
  bool paced_ = true;
  double started_ms_ = 0;
  std::optional<uint64_t> shown_generation_;
  std::vector<uint8_t> rgba_;
  // The picture rendered before, kept to find the rows that changed.
  std::vector<uint8_t> next_rgba_;
  int width_ = 0;
  int height_ = 0;
  PageSound sound_;
};

}  // namespace morvo::host
