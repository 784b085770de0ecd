#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The page's script as the page host calls it: the stage, its sound, its
// messages and the address's parameters. Everything the host says to the
// browser goes through here.
namespace morvo::host::page {

struct StageSize {
  int width = 0;  // in device pixels
  int height = 0;
};
StageSize stageSize();
// True once after the stage changed size or was covered and must be drawn
// again.
bool stageNeedsDrawing();

// Shows `rgba` (width x height pixels of 4 bytes) on the stage: blown up by
// whole pixels to prescale_width x prescale_height, then filtered linearly
// into the box at (box_x, box_y), black around it. Only the rows from
// `first_row` on, `rows` of them, differ from the picture drawn before;
// the script draws them all when its canvases are new.
struct StageDrawing {
  const uint8_t* rgba = nullptr;
  int width = 0;
  int height = 0;
  int first_row = 0;
  int rows = 0;
  int prescale_width = 0;
  int prescale_height = 0;
  int box_x = 0;
  int box_y = 0;
  int box_width = 0;
  int box_height = 0;
};
void draw(const StageDrawing& drawing);

// Seconds of sound scheduled beyond the present moment.
double soundAheadSeconds();
// Schedules 8-bit unsigned PCM right after what was scheduled before, or
// now when that has all been played.
void playSound(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels);
// Drops what was scheduled and not yet played: the run went elsewhere.
void forgetSound();

// A failure message or run-time error report, for the stage after the end.
void showMessage(const std::string& line);

// The page address's query parameters: how many, and one's name or value.
int queryCount();
std::string queryName(int index);
std::string queryValue(int index);

}  // namespace morvo::host::page
