#pragma once

#include <optional>
#include <vector>

#include "host/convert/picture.hpp"

namespace morvo::host::convert {

// The VGA's DAC keeps 6 bits of each colour byte (the byte divided by 4).
// The 8-bit byte whose 6 bits show `level` (0-63), and which the screen shows
// as that byte too: its top bits repeated below.
inline uint8_t widenedLevel(int level) {
  return static_cast<uint8_t>((level << 2) | (level >> 4));
}

// The different colours of `colours` in the order they first appear;
// nothing when there are more than `most`.
std::optional<std::vector<Rgb>> ownColours(const std::vector<Rgb>& colours, int most);

// At most `most` colours (1 to 256) for `colours`. When they have that many
// different colours or fewer, those colours exactly, in the order they first
// appear. Otherwise colours that the DAC shows as they are (each byte a
// widened 6-bit level), chosen by Wu's variance-minimising split of the
// colours' 6-bit cube followed by a few rounds of k-means, so that the
// squared error of each colour to its nearest palette colour is small.
std::vector<Rgb> choosePalette(const std::vector<Rgb>& colours, int most);

}  // namespace morvo::host::convert
