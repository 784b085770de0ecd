#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace morvo::host::convert {

// What a file that is not the one asked for is, from its first bytes: "a
// PNG picture", "an MP3 sound", ...; empty when it is none of those known.
std::string kindOfFile(std::span<const uint8_t> bytes);

}  // namespace morvo::host::convert
