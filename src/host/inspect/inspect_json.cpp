#include "host/inspect/inspect_json.hpp"

#include <cstdio>

#include "host/inspect/json_text.hpp"

namespace morvo::host {

namespace {

using machine::Machine;

const char* boolean(bool value) {
  return value ? "true" : "false";
}

std::string number(uint64_t value) {
  return std::to_string(value);
}

const char* activityName(machine::SoundBlaster::Activity activity) {
  using Activity = machine::SoundBlaster::Activity;
  switch (activity) {
    case Activity::inReset:
      return "in reset";
    case Activity::comingOutOfReset:
      return "coming out of reset";
    case Activity::idle:
      return "idle";
    case Activity::playing:
      return "playing";
    case Activity::playingHighSpeed:
      return "playing high-speed";
  }
  return "idle";
}

std::string videoJson(const machine::Vga::State& vga) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%02Xh", static_cast<unsigned>(vga.mode));
  std::string json = "\"mode\":\"" + std::string(mode) +
                     "\",\"cursor\":{\"row\":" + std::to_string(vga.cursor_row) +
                     ",\"col\":" + std::to_string(vga.cursor_column) +
                     "},\"text_colour\":" + std::to_string(vga.text_colour) + ",\"palette\":[";
  for (std::size_t i = 0; i < vga.dac.size(); ++i) {
    const machine::Rgb6& c = vga.dac[i];
    if (i > 0) json += ',';
    json += "[" + number(c.r) + "," + number(c.g) + "," + number(c.b) + "]";
  }
  json += "],\"palette_written\":[";
  bool first = true;
  for (std::size_t i = 0; i < vga.written.size(); ++i) {
    if (!vga.written[i]) continue;
    if (!first) json += ',';
    first = false;
    json += number(i);
  }
  return json + "]";
}

std::string dmaJson(const machine::Dma8237::State& dma) {
  std::string json = "\"dma\":[";
  for (std::size_t i = 0; i < dma.channels.size(); ++i) {
    const machine::Dma8237::ChannelState& ch = dma.channels[i];
    if (i > 0) json += ',';
    json += "{\"channel\":" + number(i) + ",\"page\":" + number(ch.page) +
            ",\"address\":" + number(ch.address) + ",\"count\":" + number(ch.count) +
            ",\"base_address\":" + number(ch.base_address) +
            ",\"base_count\":" + number(ch.base_count) + ",\"mode\":" + number(ch.mode) +
            ",\"masked\":" + boolean(ch.masked) +
            ",\"terminal_count\":" + boolean(ch.terminal_count) +
            ",\"enabled\":" + boolean(ch.enabled) + "}";
  }
  return json + "]";
}

std::string dspJson(const machine::SoundBlaster* card) {
  if (!card) return "\"dsp\":null";
  const machine::SoundBlaster::State dsp = card->state();
  return "\"dsp\":{\"port\":" + number(dsp.wiring.base_port) +
         ",\"dma\":" + std::to_string(dsp.wiring.dma_channel) +
         ",\"irq\":" + std::to_string(dsp.wiring.irq) + ",\"activity\":\"" +
         activityName(dsp.activity) + "\",\"speaker\":" + boolean(dsp.speaker_on) +
         ",\"time_constant\":" + number(dsp.time_constant) + ",\"rate_hz\":" + number(dsp.rate_hz) +
         ",\"bytes_left\":" + number(dsp.bytes_left) + ",\"stereo\":" + boolean(dsp.stereo) +
         ",\"master_volume\":" + number(dsp.master_volume) +
         ",\"interrupt_pending\":" + boolean(dsp.interrupt_pending) + "}";
}

std::string picJson(const machine::Pic8259::State& pic) {
  return "\"pic\":{\"mask\":" + number(pic.mask) + ",\"request\":" + number(pic.request) +
         ",\"in_service\":" + number(pic.in_service) + "}";
}

std::string keyboardJson(const machine::KeyboardBuffer::State& keyboard) {
  std::string json = "\"keyboard\":{\"slots\":[";
  for (std::size_t i = 0; i < keyboard.slots.size(); ++i) {
    if (i > 0) json += ',';
    json +=
        "[" + number(keyboard.slots[i].character) + "," + number(keyboard.slots[i].scan_code) + "]";
  }
  return json + "],\"head\":" + number(keyboard.head) + ",\"tail\":" + number(keyboard.tail) +
         ",\"keys\":" + number(keyboard.keys) + ",\"held_scan_code\":" +
         (keyboard.held_scan_code ? number(*keyboard.held_scan_code) : "null") + "}";
}

std::string clockJson(const Machine& machine) {
  const machine::DosClock::Tick tick = machine.clock().tickAt(machine.now());
  char time[24];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%02d", tick.time.hours, tick.time.minutes,
                tick.time.seconds, tick.time.hundredths);
  return "\"ticks\":" + number(tick.ticks) + ",\"time_of_day\":\"" + time + "\"";
}

std::string accessesJson(const machine::RecentPortAccesses& recent) {
  std::string json = "\"last_accesses\":[";
  for (const machine::RecentPortAccesses::Access& a : recent.accesses()) {
    if (json.back() != '[') json += ',';
    json += "{\"t\":" + jsonSeconds(a.t) + ",\"dir\":\"" + (a.out ? "out" : "in") +
            "\",\"port\":" + number(a.port) + ",\"value\":" + number(a.value) +
            ",\"count\":" + number(a.count) + "}";
  }
  return json + "]";
}

}  // namespace

std::string inspectJson(const Machine& machine, const machine::RecentPortAccesses& recent) {
  return "{\"t\":" + jsonSeconds(machine.now()) + "," + videoJson(machine.vga().state()) + "," +
         dmaJson(machine.dma().state()) + "," + dspJson(machine.soundBlaster()) + "," +
         picJson(machine.pic().state()) + "," + keyboardJson(machine.keyboard().state()) + "," +
         clockJson(machine) + "," + accessesJson(recent) + "}";
}

}  // namespace morvo::host
