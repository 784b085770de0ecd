#include "support/harness.hpp"

#include <fstream>
#include <random>

namespace morvo::test {

void RecordingTrace::start(machine::Nanoseconds t, const std::string& tod) {
  events.push_back({.t = t, .ev = "start", .text = tod});
}
void RecordingTrace::mode(machine::Nanoseconds t, uint8_t mode) {
  events.push_back({.t = t, .ev = "mode", .mode = mode});
}
void RecordingTrace::clear(machine::Nanoseconds t) {
  events.push_back({.t = t, .ev = "clear"});
}
void RecordingTrace::print(machine::Nanoseconds t, int row, int col, int colour,
                           const std::string& text, bool line_end) {
  events.push_back({.t = t,
                    .ev = "print",
                    .text = text,
                    .row = row,
                    .col = col,
                    .colour = colour,
                    .line_end = line_end});
}
void RecordingTrace::out(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  if (record_ports) events.push_back({.t = t, .ev = "out", .port = port, .value = value});
}
void RecordingTrace::in(machine::Nanoseconds t, uint16_t port, uint8_t value) {
  if (record_ports) events.push_back({.t = t, .ev = "in", .port = port, .value = value});
}
void RecordingTrace::open(machine::Nanoseconds t, const std::string& name, int number) {
  events.push_back({.t = t, .ev = "open", .text = name, .number = number});
}
void RecordingTrace::block(machine::Nanoseconds t, int step, int x, int y, float c1, float c2) {
  events.push_back(
      {.t = t, .ev = "block", .step = step, .x = x, .y = y, .clock1 = c1, .clock2 = c2});
}
void RecordingTrace::key(machine::Nanoseconds t, const std::vector<uint8_t>& codes) {
  events.push_back({.t = t, .ev = "key", .codes = codes});
}
void RecordingTrace::message(machine::Nanoseconds t, const std::string& text) {
  events.push_back({.t = t, .ev = "message", .text = text});
}
void RecordingTrace::end(machine::Nanoseconds t, const std::string& reason) {
  events.push_back({.t = t, .ev = "end", .text = reason});
}

std::vector<Event> RecordingTrace::only(const std::string& ev) const {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.ev == ev) out.push_back(e);
  }
  return out;
}

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("morvo-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TempDir::read(const std::string& name) const {
  std::ifstream f(path_ / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TestPc::TestPc() {
  config.start_seconds = 12 * 3600;
  config.current_directory = dir.path();
  config.environment = {"BLASTER=A220 I7 D1 H5 T6"};
}

machine::Machine& TestPc::build() {
  machine = std::make_unique<machine::Machine>(config);
  machine->setTrace(&trace);
  platform::bind(machine.get());
  return *machine;
}

platform::EndReason TestPc::run(const std::function<void()>& body) {
  if (!machine) build();
  platform::setMessageSink([this](const std::string& line) { messages.push_back(line); });
  // The sink points into this object: it goes back to standard error however
  // the run ends, a host quit included.
  struct RestoreSink {
    ~RestoreSink() { platform::setMessageSink(nullptr); }
  } restore;
  return platform::runProgram(*machine, body);
}

}  // namespace morvo::test
