#include "host/convert/file_kind.hpp"

#include <algorithm>
#include <string_view>

namespace morvo::host::convert {

namespace {

struct Signature {
  std::size_t offset = 0;
  std::string_view bytes;
  const char* kind = "";
};

constexpr Signature kSignatures[] = {
    {0, "GIF89a", "a GIF89a picture"},
    {0, "\x89PNG\r\n\x1a\n", "a PNG picture"},
    {0, "\xFF\xD8\xFF", "a JPEG picture"},
    {0, "BM", "a BMP picture"},
    {8, "WEBP", "a WebP picture"},
    {4, "ftypavif", "an AVIF picture"},
    {0, "ID3", "an MP3 sound"},
    {0, "OggS", "an Ogg file"},
    {0, "fLaC", "a FLAC sound"},
    {0, "FORM", "an AIFF sound"},
    {8, "AVI ", "an AVI video"},
};

bool startsWith(std::span<const uint8_t> bytes, const Signature& signature) {
  if (bytes.size() < signature.offset + signature.bytes.size()) return false;
  return std::equal(signature.bytes.begin(), signature.bytes.end(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(signature.offset),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

std::string kindOfFile(std::span<const uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (startsWith(bytes, signature)) return signature.kind;
  }
  // MPEG audio frames open with 11 set bits.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) return "an MP3 sound";
  return "";
}

}  // namespace morvo::host::convert
