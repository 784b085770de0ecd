#pragma once

#include <array>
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
  // The emulated time before which no turn can show or play anything new
  // unless a key is typed (Session::quietUntil), while no sound waits to go
  // to the browser; 0 when the next refresh may.
  machine::Nanoseconds restUntil() const;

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
  // Takes the VGA's colour indices and gives the rows whose indices differ
  // from those taken before, made RGBA: all of them when the picture's size
  // or its colours changed, none when no pixel did. Only those rows are
  // converted.
  RowSpan renderChangedRows(const machine::Vga& vga);
  // Rows [first, first + count) of `indices_` into `rgba_`.
  void convertRows(int first, int count);

  Session session_;
  bool paced_ = true;
  double started_ms_ = 0;
  std::optional<uint64_t> shown_generation_;
  // The picture as shown, its indices and the colours they stood for, a
  // pixel of RGBA each.
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> indices_;
  std::array<uint32_t, 256> colours_{};
  std::vector<uint8_t> next_indices_;
  int width_ = 0;
  int height_ = 0;
  PageSound sound_;
};

}  // namespace morvo::host
