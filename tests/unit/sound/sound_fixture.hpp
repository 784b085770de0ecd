#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/frontend.hpp"
#include "machine/machine.hpp"
#include "machine/port_bus.hpp"
#include "machine/trace_sink.hpp"
#include "sound/sound_state.hpp"
#include "support/case_name.hpp"
#include "support/harness.hpp"

#include <gtest/gtest.h>

namespace morvo::test {

// The parts of a RIFF/WAVE file, in the order a writer puts them.
struct WavLayout {
  std::string riff = "RIFF";
  std::string wave = "WAVE";
  std::string fmt = "fmt ";
  int32_t fmtSize = 16;
  int16_t formatTag = 1;
  int16_t channels = 1;
  int32_t sampleRate = 11025;
  int32_t byteRate = 11025;
  int16_t blockAlign = 1;
  int16_t bits = 8;
  bool fact = false;
  int32_t factSize = 4;
  std::vector<uint8_t> chunkBeforeData;  // a whole chunk, id and size included
  std::string data = "data";
  bool dataLengthFromSamples = true;
  int32_t dataLength = 0;
  std::vector<uint8_t> samples;
};

inline void putLe(std::vector<uint8_t>& out, int64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i) & 0xFF));
}

inline void putId(std::vector<uint8_t>& out, const std::string& id) {
  out.insert(out.end(), id.begin(), id.end());
}

// An empty LIST INFO chunk, as tools write one before the data.
inline std::vector<uint8_t> listChunk() {
  std::vector<uint8_t> chunk;
  putId(chunk, "LIST");
  putLe(chunk, 4, 4);
  putId(chunk, "INFO");
  return chunk;
}

inline std::vector<uint8_t> wavBytes(const WavLayout& w) {
  std::vector<uint8_t> out;
  putId(out, w.riff);
  putLe(out, 0, 4);  // patched below
  putId(out, w.wave);
  putId(out, w.fmt);
  putLe(out, w.fmtSize, 4);
  putLe(out, w.formatTag, 2);
  putLe(out, w.channels, 2);
  putLe(out, w.sampleRate, 4);
  putLe(out, w.byteRate, 4);
  putLe(out, w.blockAlign, 2);
  putLe(out, w.bits, 2);
  for (int32_t i = 16; i < w.fmtSize; ++i) out.push_back(0);
  if (w.fact) {
    putId(out, "fact");
    putLe(out, w.factSize, 4);
    putLe(out, static_cast<int64_t>(w.samples.size()), 4);
    for (int32_t i = 4; i < w.factSize; ++i) out.push_back(0);
  }
  out.insert(out.end(), w.chunkBeforeData.begin(), w.chunkBeforeData.end());
  putId(out, w.data);
  putLe(out,
        w.dataLengthFromSamples ? static_cast<int64_t>(w.samples.size()) : int64_t{w.dataLength},
        4);
  out.insert(out.end(), w.samples.begin(), w.samples.end());
  const auto riff_size = static_cast<uint32_t>(out.size() - 8);
  for (std::size_t i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
  return out;
}

// Samples that differ from their neighbours, so that a lost, repeated or
// reordered byte shows.
inline std::vector<uint8_t> rampSamples(std::size_t count) {
  std::vector<uint8_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<uint8_t>((i * 37 + i / 251) & 0xFF);
  return s;
}

// A port access as the trace sees it; reads of one port with one value in a
// row fold into one with their count.
struct PortAccess {
  bool out = false;
  uint16_t port = 0;
  uint8_t value = 0;
  int count = 1;
  machine::Nanoseconds t = 0;
  bool operator==(const PortAccess& o) const {
    return out == o.out && port == o.port && value == o.value;
  }
};

inline PortAccess outTo(uint16_t port, uint8_t value) {
  return {true, port, value};
}

inline std::ostream& operator<<(std::ostream& os, const PortAccess& a) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %03X %02X x%d", a.out ? "out" : "in", a.port, a.value,
                a.count);
  return os << text;
}

// The trace with the port accesses kept apart, in order, repeated reads
// folded.
class PortLog : public RecordingTrace {
 public:
  std::vector<PortAccess> accesses;

  PortLog() { record_ports = false; }

  void event(const machine::TraceEvent& event) override {
    if (const auto* out = event.as<machine::TraceEvent::Out>()) {
      accesses.push_back({true, out->port, out->value, 1, event.t});
    } else if (const auto* in = event.as<machine::TraceEvent::In>()) {
      read(event.t, *in);
    } else {
      RecordingTrace::event(event);
    }
  }

  void read(machine::Nanoseconds t, const machine::TraceEvent::In& in) {
    const auto count = static_cast<int>(in.count);
    if (!accesses.empty()) {
      PortAccess& last = accesses.back();
      if (!last.out && last.port == in.port && last.value == in.value) {
        last.count += count;
        return;
      }
    }
    accesses.push_back({false, in.port, in.value, count, t});
  }

  std::vector<PortAccess> outs() const {
    std::vector<PortAccess> o;
    for (const PortAccess& a : accesses) {
      if (a.out) o.push_back(a);
    }
    return o;
  }
  // Reads of `port`, counted one by one.
  int readsOf(uint16_t port) const {
    int n = 0;
    for (const PortAccess& a : accesses) {
      if (!a.out && a.port == port) n += a.count;
    }
    return n;
  }
  // The first write of `value` to `port`, or nullptr.
  const PortAccess* firstOut(uint16_t port, uint8_t value) const {
    for (const PortAccess& a : accesses) {
      if (a.out && a.port == port && a.value == value) return &a;
    }
    return nullptr;
  }
};

// What the card played, as the frontend hears it.
class AudioCollector : public machine::Frontend {
 public:
  std::vector<uint8_t> bytes;
  uint32_t rate_hz = 0;
  int channels = 0;
  int calls = 0;

  void refresh(machine::Machine&) override {}
  void audio(machine::Machine&, const uint8_t* data, std::size_t count, uint32_t rate,
             int ch) override {
    bytes.insert(bytes.end(), data, data + count);
    rate_hz = rate;
    channels = ch;
    ++calls;
  }
};

// A stand-in for the card at 220h whose replies the test writes.
class ScriptedCard : public machine::PortDevice {
 public:
  std::function<uint8_t(uint16_t offset)> reply = [](uint16_t) { return uint8_t{0xFF}; };
  std::function<void(uint16_t offset, uint8_t value)> written = [](uint16_t, uint8_t) {};

  uint8_t readPort(uint16_t port) override { return reply(static_cast<uint16_t>(port - 0x220)); }
  void writePort(uint16_t port, uint8_t value) override {
    written(static_cast<uint16_t>(port - 0x220), value);
  }
};

// A headless PC for the sound step: its port accesses folded, its audio
// collected, the sound records fresh.
struct SoundPc {
  TestPc pc;
  PortLog log;
  AudioCollector audio;

  explicit SoundPc(std::vector<std::string> environment = {"BLASTER=A220 I7 D1 H5 T6"}) {
    pc.config.environment = std::move(environment);
  }

  machine::Machine& build() {
    machine::Machine& m = pc.build();
    m.setTrace(&log);
    m.setFrontend(&audio);
    return m;
  }
  // Puts `card` at 220h in place of the emulated one.
  void replaceCard(ScriptedCard& card) {
    pc.config.sound_card = false;
    build();
    pc.pc().ports().claim(0x220, 0x22F, &card);
  }
  platform::EndReason run(const std::function<void()>& body) {
    if (!pc.machine) build();
    return pc.run([&body] {
      sound::resetSoundState();
      body();
    });
  }
  machine::Nanoseconds now() { return pc.pc().now(); }
};

}  // namespace morvo::test
