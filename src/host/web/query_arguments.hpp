#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvo::host {

// Where the page's trace goes: a device of the page's file system whose
// lines the page collects for its scripts.
inline constexpr const char* kPageTraceDevice = "/dev/morvo-trace";

// The parameter that names a run file to replay, by its address.
inline constexpr const char* kReplayFileParameter = "replay-file";

// A page address's query parameters, name and value, in their order.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// The host option arguments that the query parameters stand for, for the
// native option parser to read: `speed=2` is `--speed 2`, `no-sb` is
// `--no-sb`, `t=5` is `--seek 5`, `free` is `--headless`, `trace` writes the
// trace to the page's trace device; `replay-file`, which the page's script
// fetches, stands for none. The parser then judges the values and gives its own
// messages. A parameter that is no page option returns nothing, with a
// message naming it in `error`.
std::optional<std::vector<std::string>> queryArguments(const QueryParameters& query,
                                                       std::string& error);

}  // namespace morvo::host
