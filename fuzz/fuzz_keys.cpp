// Any text as a --keys script: it is either refused with a message of one
// line naming the pair it could not read, or read as one key for every
// pair, each at a time from 0 to the latest a script may name, without a
// sanitizer report.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/one_line.hpp"
#include "host/cli/key_script.hpp"
#include "machine/emulated_time.hpp"

namespace {

// A script names times up to 10 million seconds.
constexpr morvo::machine::Nanoseconds kLatestKey_ns = 10'000'000'000'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An argument ends at its NUL byte.
  std::string script(reinterpret_cast<const char*>(data), size);
  script = script.substr(0, script.find('\0'));
  std::string error;
  const auto keys = morvo::host::parseKeyScript(script, error);
  if (!keys) {
    if (error.rfind("bad key \"", 0) != 0 || !morvo::fuzz::oneLine(error)) abort();
    return 0;
  }
  const auto pairs = script.empty() ? 0 : std::count(script.begin(), script.end(), ',') + 1;
  if (static_cast<std::ptrdiff_t>(keys->size()) != pairs) abort();
  for (const auto& key : *keys) {
    if (key.at < 0 || key.at > kLatestKey_ns) abort();
    if (key.key.character == 0 && key.key.scan_code == 0) abort();
  }
  return 0;
}
