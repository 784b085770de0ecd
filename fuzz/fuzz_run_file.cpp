// Any text as a run file for --replay: it is either refused with one line
// naming what it could not use, or read as a run that is written back as
// a file which reads as the same run, every time within one day.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/one_line.hpp"
#include "host/session/run_file.hpp"

namespace {

constexpr morvo::machine::Nanoseconds kDay_ns = 86'400'000'000'000;

bool sameRun(const morvo::host::RunFile& a, const morvo::host::RunFile& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].at != b.keys[i].at || !(a.keys[i].key == b.keys[i].key)) return false;
  }
  return a.start_seconds == b.start_seconds && a.speed == b.speed && a.sound_card == b.sound_card &&
         a.sb_port == b.sb_port && a.sb_dma == b.sb_dma && a.person == b.person &&
         a.end_ns == b.end_ns && a.end_cause == b.end_cause;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto run = morvo::host::readRunFile(text, error);
  if (!run) {
    if (error.empty() || !morvo::fuzz::oneLine(error)) abort();
    return 0;
  }
  if (run->end_ns < 0 || run->end_ns > kDay_ns) abort();
  for (const auto& key : run->keys) {
    if (key.at < 0 || key.at > kDay_ns) abort();
  }
  const auto again = morvo::host::readRunFile(morvo::host::writeRunFile(*run), error);
  if (!again || !sameRun(*run, *again)) abort();
  return 0;
}
