#pragma once

#include <cstdint>
#include <vector>

namespace morvo::test {

// The video BIOS's glyph for `code` in cells of `cell_height` (8 or 16) rows,
// known without the program's own font: the rows measured on a reference VGA
// BIOS where they are pinned, else the glyph of the console font that has
// the BIOS's glyph at that code, read straight from its PSF file.
std::vector<uint8_t> referenceGlyph(int cell_height, uint8_t code);

}  // namespace morvo::test
