#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "platform/program.hpp"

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

  void start(machine::Nanoseconds t, const std::string& tod) override;
  void mode(machine::Nanoseconds t, uint8_t mode) override;
  void clear(machine::Nanoseconds t) override;
  void print(machine::Nanoseconds t, int row, int col, int colour, const std::string& text,
             bool line_end) override;
  void out(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void in(machine::Nanoseconds t, uint16_t port, uint8_t value) override;
  void open(machine::Nanoseconds t, const std::string& name, int number) override;
  void block(machine::Nanoseconds t, int step, int x, int y, float c1, float c2) override;
  void key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) override;
  void message(machine::Nanoseconds t, const std::string& text) override;
  void end(machine::Nanoseconds t, const std::string& reason) override;

  std::vector<Event> only(const std::string& ev) const;
};

// The first `count` bytes of the mode-13h frame buffer window.
inline std::vector<uint8_t> windowBytes(const machine::Vga& vga, std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = vga.windowByte(static_cast<uint16_t>(i));
  return bytes;
}

// A scratch directory, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& bytes) const;
  std::vector<uint8_t> read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A headless emulated PC for in-process tests: noon on the clock, no key,
// the default card, a scratch directory as the current directory.
struct TestPc {
  TempDir dir;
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
