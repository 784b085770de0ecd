#pragma once

#include <bitset>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <variant>

#include "host/inspect/machine_look.hpp"
#include "machine/trace_event.hpp"

namespace morvo::host::watch {

// What the page's module hands its panel's module (inspect_module.cpp),
// fetched on the panel's first opening: the run's events and the card's
// bytes in the order they came, as records, each a head and then `bytes`
// bytes of its text or sound. Both modules are built from these sources,
// so the records are copied as they lie in memory.
struct RecordHead {
  uint32_t kind = 0;  // a TraceEvent kind's index, kSound or kRefresh
  uint32_t bytes = 0;
  int64_t t = 0;
  // The kind's numbers, in the order its fields are declared, and for `in`
  // the time of the last of the reads it folds; for kSound the rate and
  // the channels. A kRefresh's bytes are the DAC entries written since the
  // refresh before (std::bitset<256>).
  int64_t numbers[5] = {};
};
// A kind of event as a record names it.
template <class Kind, std::size_t I = 0>
constexpr uint32_t kindOf() {
  using What = machine::TraceEvent::What;
  if constexpr (std::is_same_v<std::variant_alternative_t<I, What>, Kind>) {
    return I;
  } else {
    return kindOf<Kind, I + 1>();
  }
}
// Each kind has its numbers and bytes in the records: a new one is added
// to both ends (page_watch.cpp, inspect_module.cpp).
static_assert(std::variant_size_v<machine::TraceEvent::What> == 11);

inline constexpr uint32_t kSound = 64;
inline constexpr uint32_t kRefresh = 65;

// The devices at a look are handed over as a MachineLook.

// A float among a record's numbers, bit for bit.
inline int64_t floatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float bitsFloat(int64_t number) {
  const auto bits = static_cast<uint32_t>(number);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace morvo::host::watch
