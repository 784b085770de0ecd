#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/trace_event.hpp"

namespace morvo::host {

// The events of a trace as `--trace` writes it (JSON Lines, one event a
// line, a `start` first), read back from its text. Nothing is run and no file
// is touched, so any text may be given. For text that is not such a trace:
// nothing, and one line naming the first bad line and what is wrong with it
// ("line 12: ...").
std::optional<std::vector<machine::TraceEvent>> readTrace(std::string_view text,
                                                          std::string& error);

}  // namespace morvo::host
