#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/emulated_time.hpp"

namespace morvo::machine {

// Receives the events of a run, at emulated times. The default does nothing,
// so a machine without a trace pays no formatting cost.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void start(Nanoseconds, const std::string& /*time_of_day*/) {}
  virtual void mode(Nanoseconds, uint8_t /*mode*/) {}
  virtual void clear(Nanoseconds) {}
  virtual void print(Nanoseconds, int /*row*/, int /*col*/, int /*colour*/,
                     const std::string& /*text*/, bool /*line_end*/) {}
  virtual void out(Nanoseconds, uint16_t /*port*/, uint8_t /*value*/) {}
  virtual void in(Nanoseconds, uint16_t /*port*/, uint8_t /*value*/) {}
  // `count` reads of one port with one value, the first at `first`, one
  // every `every_ns`, nothing else in between.
  virtual void inRepeated(Nanoseconds first, Nanoseconds every_ns, uint16_t port, uint8_t value,
                          uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      in(first + static_cast<Nanoseconds>(i) * every_ns, port, value);
    }
  }
  virtual void open(Nanoseconds, const std::string& /*name*/, int /*number*/) {}
  virtual void block(Nanoseconds, int /*step*/, int /*x*/, int /*y*/, float /*clock1*/,
                     float /*clock2*/) {}
  virtual void key(Nanoseconds, const std::vector<uint8_t>& /*codes*/) {}
  virtual void message(Nanoseconds, const std::string& /*text*/) {}
  virtual void end(Nanoseconds, const std::string& /*reason*/) {}
};

}  // namespace morvo::machine
