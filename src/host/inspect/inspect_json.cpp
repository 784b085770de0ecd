#include "host/inspect/inspect_json.hpp"

#include <cstdio>

#include "host/inspect/json_out.hpp"

namespace morvo::host {

namespace {

using machine::Machine;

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

void videoJson(JsonOut& out, const machine::Vga::State& vga) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%02Xh", static_cast<unsigned>(vga.mode));
  out.name("mode").string(mode);
  out.open('{', "cursor").name("row").integer(vga.cursor_row);
  out.name("col").integer(vga.cursor_column).close('}');
  out.name("text_colour").integer(vga.text_colour);
  out.open('[', "palette");
  for (const machine::Rgb6& c : vga.dac) {
    out.open('[').number(c.r).number(c.g).number(c.b).close(']');
  }
  out.close(']').open('[', "palette_written");
  for (std::size_t i = 0; i < vga.written.size(); ++i) {
    if (vga.written[i]) out.number(i);
  }
  out.close(']');
}

void dmaJson(JsonOut& out, const machine::Dma8237::State& state) {
  out.open('[', "dma");
  for (std::size_t i = 0; i < state.channels.size(); ++i) {
    const machine::Dma8237::ChannelState& ch = state.channels[i];
    out.open('{').name("channel").number(i).name("page").number(ch.page);
    out.name("address").number(ch.address).name("count").number(ch.count);
    out.name("base_address").number(ch.base_address).name("base_count").number(ch.base_count);
    out.name("mode").number(ch.mode).name("masked").boolean(ch.masked);
    out.name("terminal_count").boolean(ch.terminal_count).name("enabled").boolean(ch.enabled);
    out.close('}');
  }
  out.close(']');
}

void dspJson(JsonOut& out, const MachineLook& look) {
  if (!look.has_card) {
    out.name("dsp").null();
    return;
  }
  const machine::SoundBlaster::State& dsp = look.dsp;
  out.open('{', "dsp").name("port").number(dsp.wiring.base_port);
  out.name("dma").integer(dsp.wiring.dma_channel).name("irq").integer(dsp.wiring.irq);
  out.name("activity").string(activityName(dsp.activity)).name("speaker").boolean(dsp.speaker_on);
  out.name("time_constant").number(dsp.time_constant).name("rate_hz").number(dsp.rate_hz);
  out.name("bytes_left").number(dsp.bytes_left).name("stereo").boolean(dsp.stereo);
  out.name("master_volume").number(dsp.master_volume);
  out.name("interrupt_pending").boolean(dsp.interrupt_pending).close('}');
}

void picJson(JsonOut& out, const machine::Pic8259::State& pic) {
  out.open('{', "pic").name("mask").number(pic.mask).name("request").number(pic.request);
  out.name("in_service").number(pic.in_service).close('}');
}

void keyboardJson(JsonOut& out, const machine::KeyboardBuffer::State& keyboard) {
  out.open('{', "keyboard").open('[', "slots");
  for (const auto& slot : keyboard.slots) {
    out.open('[').number(slot.character).number(slot.scan_code).close(']');
  }
  out.close(']').name("head").number(keyboard.head).name("tail").number(keyboard.tail);
  out.name("keys").number(keyboard.keys).name("held_scan_code");
  if (keyboard.held_scan_code) {
    out.number(*keyboard.held_scan_code);
  } else {
    out.null();
  }
  out.close('}');
}

void clockJson(JsonOut& out, const machine::DosClock::Tick& tick) {
  char time[24];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%02d", tick.time.hours, tick.time.minutes,
                tick.time.seconds, tick.time.hundredths);
  out.name("ticks").number(tick.ticks).name("time_of_day").string(time);
}

void accessesJson(JsonOut& out, const machine::RecentPortAccesses& recent) {
  out.open('[', "last_accesses");
  for (const machine::RecentPortAccesses::Access& a : recent.accesses()) {
    out.open('{').name("t").seconds(a.t).name("dir").string(a.out ? "out" : "in");
    out.name("port").number(a.port).name("value").number(a.value);
    out.name("count").number(a.count).close('}');
  }
  out.close(']');
}

}  // namespace

std::string inspectJson(const MachineLook& look, const machine::RecentPortAccesses& recent) {
  JsonOut out;
  out.open('{').name("t").seconds(look.now);
  videoJson(out, look.vga);
  dmaJson(out, look.dma);
  dspJson(out, look);
  picJson(out, look.pic);
  keyboardJson(out, look.keyboard);
  clockJson(out, look.tick);
  accessesJson(out, recent);
  return out.close('}').take();
}

std::string inspectJson(const Machine& machine, const machine::RecentPortAccesses& recent) {
  return inspectJson(lookAt(machine), recent);
}

}  // namespace morvo::host
