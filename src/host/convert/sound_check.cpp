#include "host/convert/sound_check.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "host/convert/byte_reader.hpp"
#include "host/convert/file_kind.hpp"

namespace morvo::host::convert {

namespace {

// The header's length is kept in 16 signed bits, and the position of the
// first sample, one more, too.
constexpr std::size_t kLongestHeader = 32766;
// The card's time constant, 256 - 1000000 / (channels x rate), must fit
// 16 signed bits and the product must not be 0.
constexpr int32_t kSmallestRateProduct = 31;
constexpr int16_t kPcmTag = 1;

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return text;
}

// A chunk id as the reason names it: in quotes when it reads as text.
std::string shownId(const std::string& id) {
  const bool printable = std::all_of(id.begin(), id.end(), [](char c) {
    return std::isprint(static_cast<unsigned char>(c)) != 0;
  });
  return printable ? "\"" + id + "\"" : "unreadable";
}

Acceptance refused(std::string reason) {
  return Acceptance{false, std::move(reason), {}};
}

}  // namespace

Acceptance checkSound(std::span<const uint8_t> file) {
  if (file.empty()) return refused("the file is empty");
  ByteReader reader(file);
  const std::string riff = reader.text(4);
  reader.dword();  // the RIFF size, which the presentation does not use
  const std::string wave = reader.text(4);
  const std::string format_id = reader.text(4);
  const int32_t format_size = reader.dword();
  const int16_t format_tag = reader.word();
  const int16_t channels = reader.word();
  const int32_t rate = reader.dword();
  reader.dword();  // bytes a second, which only chooses the card's transfer command
  reader.word();   // the block alignment
  const int16_t bits = reader.word();
  // The skip is the low 16 bits of the difference, taken as signed.
  if (const auto skip = static_cast<int16_t>(static_cast<uint32_t>(format_size) - 16u); skip > 0) {
    reader.skip(static_cast<std::size_t>(skip));
  }
  std::string data_id = reader.text(4);
  if (upper(data_id) == "FACT") {
    reader.dword();
    reader.dword();
    data_id = reader.text(4);
  }
  const int32_t data_length = reader.dword();
  const std::size_t data_position = reader.position();

  if (upper(riff) != "RIFF" || upper(wave) != "WAVE") {
    const std::string kind = kindOfFile(file);
    if (!kind.empty()) return refused("it is " + kind + ", not a WAV sound");
    if (upper(riff) == "RIFF") return refused("it is a RIFF file but not a WAV sound");
    return refused("it is not a WAV sound");
  }
  if (upper(format_id) != "FMT ") {
    return refused("its first chunk is " + shownId(format_id) + ", not the format chunk");
  }
  if (bits != 8) {
    return refused("its samples have " + std::to_string(bits) + " bits, not 8");
  }
  if (upper(data_id) != "DATA") {
    if (reader.pastEnd()) return refused("it ends before its data chunk");
    return refused("a chunk " + shownId(data_id) +
                   " stands between the format chunk and the data chunk");
  }
  if (data_position > kLongestHeader) {
    return refused("its header is longer than 32 KB, so its samples are not found");
  }
  if (data_length <= 0) return refused("its data chunk is empty");
  // The product is formed in 32 bits, as the card's driver forms it.
  const auto product =
      static_cast<int32_t>(static_cast<uint32_t>(channels) * static_cast<uint32_t>(rate));
  if (product > -kSmallestRateProduct && product < kSmallestRateProduct) {
    return refused(std::to_string(channels) + " channels at " + std::to_string(rate) +
                   " samples a second cannot be played");
  }

  Acceptance verdict{true, "", {}};
  if (format_tag != kPcmTag) {
    verdict.notes.push_back("its format tag is " + std::to_string(format_tag) +
                            ", not PCM: its bytes are played as 8-bit PCM all the same");
  }
  if (const std::size_t end = data_position + static_cast<std::size_t>(data_length);
      end > file.size()) {
    verdict.notes.push_back("it ends " + std::to_string(end - file.size()) +
                            " bytes before its data chunk does: zeros are played for them");
  }
  return verdict;
}

}  // namespace morvo::host::convert
