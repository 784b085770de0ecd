#include "host/convert/picture_check.hpp"

#include <array>
#include <optional>
#include <string>

#include "host/convert/byte_reader.hpp"
#include "host/convert/file_kind.hpp"

namespace morvo::host::convert {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr int kTableSize = 4096;
constexpr int kLargestCodeSize = 12;
constexpr int kLargestMinCodeSize = 11;
constexpr int kLastPass = 3;
constexpr int kLastRow = 199;

// How the decoder's walk through the image data ended.
enum class WalkEnd {
  drawn,      // the end code, or the rows have passed the screen's bottom
  stopped,    // a code the table cannot give yet: the rest stays background
  outOfData,  // an empty sub-block where a byte was needed: a run-time error
};

struct ImagePlace {
  int16_t left = 0;
  int16_t top = 0;
  int16_t width = 0;
  int16_t height = 0;
  bool interlaced = false;
};

// The picture step's decoder as far as it decides how decoding ends: the
// codes as its reader packs them, the lengths of their strings through its
// table, and its cursor's rows. Pixel values never change the outcome and
// are not kept.
class DataWalk {
 public:
  DataWalk(ByteReader& file, const ImagePlace& image, int min_code_size)
      : file_(file), image_(image) {
    clear_code_ = 1 << min_code_size;
    end_code_ = clear_code_ + 1;
    first_free_ = clear_code_ + 2;
    start_code_size_ = min_code_size + 1;
    clearTable();
    right_ = static_cast<int16_t>(image.left + image.width);
    bottom_ = static_cast<int16_t>(image.top + image.height);
    x_ = image.left;
    y_ = image.top;
  }

  WalkEnd run() {
    bool follows_clear = true;
    for (;;) {
      const std::optional<int> code = readCode();
      if (!code) return WalkEnd::outOfData;
      if (*code == end_code_) return WalkEnd::drawn;
      if (*code == clear_code_) {
        clearTable();
        follows_clear = true;
        continue;
      }
      if (follows_clear) {
        old_code_ = *code;
        putPixels(1);
        follows_clear = false;
      } else if (!drawCode(*code)) {
        return WalkEnd::stopped;
      }
      if (end_flag_) return WalkEnd::drawn;
    }
  }

 private:
  void clearTable() {
    next_code_ = first_free_;
    code_size_ = start_code_size_;
    max_code_ = (1 << code_size_) - 1;
  }

  std::optional<int> blockByte() {
    if (sub_block_length_ < sub_block_position_) {
      sub_block_length_ = file_.byte();
      sub_block_ = {};
      for (int i = 0; i < sub_block_length_; ++i) {
        sub_block_[static_cast<std::size_t>(i)] = file_.byte();
      }
      sub_block_position_ = 1;
    }
    if (sub_block_length_ == 0) return std::nullopt;
    return sub_block_[static_cast<std::size_t>(sub_block_position_++ - 1)];
  }

  std::optional<int> readCode() {
    if (bits_left_ == 0) {
      const auto byte = blockByte();
      if (!byte) return std::nullopt;
      current_byte_ = *byte;
      bits_left_ = 8;
    }
    int32_t code = current_byte_ >> (8 - bits_left_);
    while (bits_left_ < code_size_) {
      const auto byte = blockByte();
      if (!byte) return std::nullopt;
      current_byte_ = *byte;
      code |= current_byte_ << bits_left_;
      bits_left_ += 8;
    }
    bits_left_ -= code_size_;
    return code & max_code_;
  }

  // False when the code cannot be decoded: above the next free entry, or a
  // string longer than the decoder's stack.
  bool drawCode(int code) {
    if (code > next_code_) return false;
    int pushed = 0;
    int current = code;
    if (code == next_code_) {
      current = old_code_;
      ++pushed;
    }
    while (current >= first_free_) {
      if (pushed == kTableSize) return false;
      ++pushed;
      current = prefix_[static_cast<std::size_t>(current)];
    }
    putPixels(1 + pushed);
    if (next_code_ < kTableSize) {
      prefix_[static_cast<std::size_t>(next_code_)] = static_cast<int16_t>(old_code_);
      ++next_code_;
      if (max_code_ < next_code_ && code_size_ < kLargestCodeSize) {
        ++code_size_;
        max_code_ = 2 * max_code_ + 1;
      }
    }
    old_code_ = code;
    return true;
  }

  // The cursor after `count` pixels: a row ends where the column, counting
  // in 16 bits, reaches the image's right edge.
  void putPixels(int count) {
    while (count > 0) {
      int to_edge = static_cast<uint16_t>(right_ - x_);
      if (to_edge == 0) to_edge = 1 << 16;
      if (count < to_edge) {
        x_ = static_cast<int16_t>(x_ + count);
        return;
      }
      count -= to_edge;
      nextRow();
    }
  }

  void nextRow() {
    if (image_.interlaced) {
      y_ = static_cast<int16_t>(y_ + row_step_);
      if (y_ >= bottom_) {
        do {
          ++pass_;
          startPass();
        } while (pass_ < kLastPass && y_ >= bottom_ && bottom_ > image_.top);
      }
    } else {
      y_ = static_cast<int16_t>(y_ + 1);
    }
    x_ = image_.left;
    end_flag_ = y_ > kLastRow;
  }

  void startPass() {
    static constexpr std::array<std::array<int, 2>, 3> kPasses{{{4, 8}, {2, 4}, {1, 2}}};
    if (pass_ < 1 || pass_ > kLastPass) return;
    const auto& [offset, step] = kPasses[static_cast<std::size_t>(pass_ - 1)];
    y_ = static_cast<int16_t>(image_.top + offset);
    row_step_ = step;
  }

  ByteReader& file_;
  ImagePlace image_;
  int clear_code_ = 0;
  int end_code_ = 0;
  int first_free_ = 0;
  int start_code_size_ = 0;
  int next_code_ = 0;
  int code_size_ = 0;
  int max_code_ = 0;
  int old_code_ = 0;
  std::array<int16_t, kTableSize> prefix_{};

  int sub_block_length_ = 0;
  int sub_block_position_ = 1;
  std::array<uint8_t, 255> sub_block_{};
  int bits_left_ = 0;
  int current_byte_ = 0;

  int16_t right_ = 0;
  int16_t bottom_ = 0;
  int16_t x_ = 0;
  int16_t y_ = 0;
  int pass_ = 0;
  int row_step_ = 8;
  bool end_flag_ = false;
};

std::string hexByte(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[value >> 4], kDigits[value & 15], 'h'};
}

Acceptance refused(std::string reason) {
  return Acceptance{false, std::move(reason), {}};
}

std::string notGif87(std::span<const uint8_t> file) {
  if (file.empty()) return "the file is empty";
  const std::string kind = kindOfFile(file);
  if (!kind.empty()) return "it is " + kind + ", not a GIF87a one";
  return "it is not a GIF87a picture";
}

}  // namespace

Acceptance checkPicture(std::span<const uint8_t> file) {
  ByteReader reader(file);
  if (reader.text(6) != "GIF87a") return refused(notGif87(file));
  Acceptance verdict{true, "", {}};
  reader.skip(4);  // the logical screen's size, which the presentation does not use
  const uint8_t flags = reader.byte();
  reader.byte();  // the background index
  if (const uint8_t reserved = reader.byte(); reserved != 0) {
    return refused("the last byte of its screen descriptor is " + std::to_string(reserved) +
                   ", not 0");
  }
  if ((flags & 0x80) != 0) {
    reader.skip(3u << ((flags & 7) + 1));
  } else {
    verdict.notes.push_back("it has no global colour map: the screen's own colours are used");
  }

  for (;;) {
    const uint8_t introducer = reader.byte();
    if (introducer == kImageIntroducer) break;
    if (introducer != kExtensionIntroducer) {
      if (reader.pastEnd()) return refused("it ends before its image");
      if (introducer == kTrailer) return refused("it has no image");
      return refused("a block of unknown type " + hexByte(introducer) + " comes before its image");
    }
    reader.byte();  // the label
    for (uint8_t length = reader.byte(); length != 0; length = reader.byte()) reader.skip(length);
  }

  ImagePlace image;
  image.left = reader.word();
  image.top = reader.word();
  image.width = reader.word();
  image.height = reader.word();
  const uint8_t image_flags = reader.byte();
  if ((image_flags & 0x80) != 0) return refused("its image has a local colour map");
  image.interlaced = (image_flags & 0x40) != 0;
  if (image.left != 0 || image.top != 0 || image.width != 320 || image.height != 200) {
    verdict.notes.push_back(
        "its image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
        " at (" + std::to_string(image.left) + ", " + std::to_string(image.top) +
        "): the screen shows what lies within its 320x200 and the background colour around it");
  }
  const int min_code_size = reader.byte();
  if (min_code_size > kLargestMinCodeSize) {
    verdict.notes.push_back(
        "its codes are wider than 12 bits: only the background colour is shown");
    return verdict;
  }

  switch (DataWalk(reader, image, min_code_size).run()) {
    case WalkEnd::drawn:
      break;
    case WalkEnd::stopped:
      verdict.notes.push_back(
          "its image data holds a code that cannot be decoded: the picture stops there");
      break;
    case WalkEnd::outOfData:
      return refused(reader.pastEnd() ? "it ends inside its image data"
                                      : "its image data ends before the picture does");
  }
  return verdict;
}

}  // namespace morvo::host::convert
