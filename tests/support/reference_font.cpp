#include "support/reference_font.hpp"

#include <zlib.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace morvo::test {

namespace {

using Rows = std::vector<uint8_t>;

// Measured rows, above all where the console fonts differ from each other.
const std::map<std::pair<int, uint8_t>, Rows>& measured() {
  static const std::map<std::pair<int, uint8_t>, Rows> rows = {
      {{8, 'A'}, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
      {{8, 'e'}, {0x00, 0x00, 0x78, 0xCC, 0xFC, 0xC0, 0x78, 0x00}},
      {{16, 'A'}, {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {{16, '-'}, {0, 0, 0, 0, 0, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{16, '0'}, {0, 0, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB, 0xC3, 0xC3, 0x66, 0x3C, 0, 0, 0, 0}},
      {{16, '@'}, {0, 0, 0, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C, 0, 0, 0, 0}},
      {{16, '|'}, {0, 0, 0x18, 0x18, 0x18, 0x18, 0, 0x18, 0x18, 0x18, 0x18, 0x18, 0, 0, 0, 0}},
  };
  return rows;
}

// The console font whose glyph at `code` is the BIOS's.
const char* consoleFontFor(int cell_height, uint8_t code) {
  if (cell_height == 8) return code < 0x80 ? "iso01a-8x8" : "cp865-8x8";
  return code < 0x80 && code != '|' ? "iso01a-8x16" : "default8x16";
}

// A gzipped PSF1 font: 4 header bytes, then 256 glyphs of its height.
const Rows& psfFile(const std::string& name) {
  static std::map<std::string, Rows> files;
  auto found = files.find(name);
  if (found != files.end()) return found->second;
  const std::string path = std::string(MORVO_CONSOLEFONTS_DIR) + "/" + name + ".psf.gz";
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  Rows bytes;
  unsigned char chunk[4096];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  gzclose(file);
  if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) {
    throw std::runtime_error(path + " is not a PSF1 font");
  }
  return files.emplace(name, std::move(bytes)).first->second;
}

}  // namespace

std::vector<uint8_t> referenceGlyph(int cell_height, uint8_t code) {
  const auto pinned = measured().find({cell_height, code});
  if (pinned != measured().end()) return pinned->second;
  const Rows& psf = psfFile(consoleFontFor(cell_height, code));
  if (psf[3] != cell_height || psf.size() < 4 + 256 * static_cast<std::size_t>(cell_height)) {
    throw std::runtime_error("not a console font of 256 glyphs of 8x" +
                             std::to_string(cell_height));
  }
  const auto first = psf.begin() + 4 + code * cell_height;
  return {first, first + cell_height};
}

}  // namespace morvo::test
