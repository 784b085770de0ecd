#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "host/record/nearest_scaler.hpp"

struct SwsContext;

namespace morvo::host::record {

// Makes the encoder's frames from the screen's pictures: each picture is
// scaled to the frame size (see NearestScaler) and converted to the
// encoder's pixel format. The frame is cut into bands of rows, each scaled
// and converted on its own thread by a converter of its own size; the rows
// a band holds do not depend on the others, so that the frame is the same
// whatever the number of bands.
class FrameConverter {
 public:
  // `bands` from 1 (all on the calling thread) up.
  FrameConverter(int width, int height, AVPixelFormat format, int bands);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // False when a converter could not be made.
  bool ready() const { return ready_; }
  // Fills `frame`, whose buffers of the frame size and format are
  // writable, with the `from_width` x `from_height` picture `rgb` (black
  // when `rgb` is too short for that size).
  void convert(const uint8_t* rgb, std::size_t rgb_size, int from_width, int from_height,
               AVFrame* frame);

 private:
  struct Band {
    int first_row = 0;
    int end_row = 0;
    SwsContext* context = nullptr;
  };

  void convertBand(const Band& band);
  void work(std::size_t band);

  int width_ = 0;
  int chroma_shift_ = 0;  // log2 of the rows one chroma row covers
  bool ready_ = true;
  NearestScaler scaler_;
  std::vector<uint8_t> scaled_;  // the picture at the frame size, RGB
  std::vector<Band> bands_;

  // What the band threads work on, set before each round.
  const uint8_t* rgb_ = nullptr;
  std::size_t rgb_size_ = 0;
  int from_width_ = 0;
  int from_height_ = 0;
  AVFrame* frame_ = nullptr;

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  uint64_t round_ = 0;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // one for each band but the first
};

}  // namespace morvo::host::record
