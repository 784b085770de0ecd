#include "host/web/page_bridge.hpp"

#include <emscripten.h>

// The page's script hands its stage object to the module as `Module.page`.

// clang-format off
EM_JS(int, page_stage_width, (), { return Module.page.stageWidth(); });
EM_JS(int, page_stage_height, (), { return Module.page.stageHeight(); });
EM_JS(int, page_stage_needs_drawing, (), { return Module.page.takeNeedsDrawing() ? 1 : 0; });
EM_JS(void, page_draw, (const uint8_t* rgba, int width, int height, int first_row, int rows,
                        int prescale_width, int prescale_height, int box_x, int box_y,
                        int box_width, int box_height), {
  Module.page.draw(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first_row,
                   rows, prescale_width, prescale_height, box_x, box_y, box_width, box_height);
});
EM_JS(double, page_sound_ahead_seconds, (), { return Module.page.soundAheadSeconds(); });
EM_JS(void, page_play_sound, (const uint8_t* bytes, int count, int rate_hz, int channels), {
  Module.page.playSound(HEAPU8.slice(bytes, bytes + count), rate_hz, channels);
});
EM_JS(void, page_forget_sound, (), { Module.page.forgetSound(); });
EM_JS(void, page_show_message, (const char* line), {
  Module.page.showMessage(UTF8ToString(line));
});
EM_JS(int, page_query_count, (), { return Module.page.query.length; });
EM_JS(int, page_query_length, (int index, int part), {
  return lengthBytesUTF8(Module.page.query[index][part]);
});
EM_JS(void, page_query_copy, (int index, int part, char* out, int capacity), {
  stringToUTF8(Module.page.query[index][part], out, capacity);
});
// clang-format on

namespace morvo::host::page {

namespace {

std::string queryPart(int index, int part) {
  std::string text(static_cast<std::size_t>(page_query_length(index, part)) + 1, '\0');
  page_query_copy(index, part, text.data(), static_cast<int>(text.size()));
  text.pop_back();
  return text;
}

}  // namespace

StageSize stageSize() {
  return {page_stage_width(), page_stage_height()};
}

bool stageNeedsDrawing() {
  return page_stage_needs_drawing() != 0;
}

void draw(const StageDrawing& d) {
  page_draw(d.rgba, d.width, d.height, d.first_row, d.rows, d.prescale_width, d.prescale_height,
            d.box_x, d.box_y, d.box_width, d.box_height);
}

double soundAheadSeconds() {
  return page_sound_ahead_seconds();
}

void playSound(const uint8_t* bytes, std::size_t count, uint32_t rate_hz, int channels) {
  page_play_sound(bytes, static_cast<int>(count), static_cast<int>(rate_hz), channels);
}

void forgetSound() {
  page_forget_sound();
}

void showMessage(const std::string& line) {
  page_show_message(line.c_str());
}

int queryCount() {
  return page_query_count();
}

std::string queryName(int index) {
  return queryPart(index, 0);
}

std::string queryValue(int index) {
  return queryPart(index, 1);
}

}  // namespace morvo::host::page
