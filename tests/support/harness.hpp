#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "support/scratch_directory.hpp"

namespace morvo::test {

// One traced event; only the fields of its kind are set.
struct Event {
  machine::Nanoseconds t = 0;
  std::string ev;
  std::string text;  // start time of day, print text, open name, message, end reason
  int mode = 0;
  int row = 0, col = 0, colour = 0;  // print
  bool line_end = false;
  int port = 0, value = 0;  // out, in
  int number = 0;           // open
  int step = 0, x = 0, y = 0;
  float clock1 = 0, clock2 = 0;  // block
  std::vector<uint8_t> codes;    // key
};

class RecordingTrace : public machine::TraceSink {
 public:
  std::vector<Event> events;
  bool record_ports = true;

  // Keeps the event as an `Event`; a run of reads becomes its reads one by
  // one, each at its own time.
  void event(const machine::TraceEvent& event) override;

  std::vector<Event> only(const std::string& ev) const;
};

// The first `count` bytes of the mode-13h frame buffer window.
inline std::vector<uint8_t> windowBytes(const machine::Vga& vga, std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = vga.windowByte(static_cast<uint16_t>(i));
  return bytes;
}

// A headless emulated PC for in-process tests: noon on the clock, no key,
// the default card, a scratch directory as the current directory.
struct TestPc {
  ScratchDirectory dir;
  machine::MachineConfig config;
  std::unique_ptr<machine::Machine> machine;
  RecordingTrace trace;
  std::vector<std::string> messages;

  TestPc();
  // Builds the machine from `config` (again, if it was built).
  machine::Machine& build();
  // Runs `body` as the program; builds the machine first if needed.
  platform::EndReason run(const std::function<void()>& body);
  machine::Machine& pc() { return machine ? *machine : build(); }
};

}  // namespace morvo::test
