#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>

#include "host/outputs/trace_writer.hpp"
#include "machine/emulated_time.hpp"

namespace morvo::host {

// Emulated seconds as a JSON number with six decimals, as the trace writes
// its times.
inline std::string jsonSeconds(machine::Nanoseconds t) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, t / machine::kNanosecondsPerSecond,
                t % machine::kNanosecondsPerSecond / 1000);
  return text;
}

// A byte string as a JSON string, escaped as the trace escapes its texts.
inline std::string jsonString(const std::string& text) {
  return TraceWriter::quoted(text);
}

}  // namespace morvo::host
