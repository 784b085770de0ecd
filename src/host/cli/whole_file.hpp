#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvo::host {

// Writes `bytes` as the file `path`: into a new file beside it first, then
// renamed over it, so that `path` is either as it was or whole. False, with
// the reason in `error`, when that cannot be done; no new file stays behind.
bool replaceFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                 std::string& error);

}  // namespace morvo::host
