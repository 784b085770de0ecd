#include "host/record/frame_converter.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace morvo::host::record {

FrameConverter::FrameConverter(int width, int height, AVPixelFormat format, int bands)
    : width_(width), scaler_(width, height) {
  const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
  chroma_shift_ = description ? description->log2_chroma_h : 0;
  // A band starts on a row that starts a chroma row, so that each chroma
  // row is made from the rows of one band.
  const int unit = 1 << chroma_shift_;
  const int units = (height + unit - 1) / unit;
  const int count = std::clamp(bands, 1, std::max(units, 1));
  scaled_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int b = 0; b < count; ++b) {
    Band band;
    band.first_row = std::min(units * b / count * unit, height);
    band.end_row = std::min(units * (b + 1) / count * unit, height);
    band.context =
        sws_getContext(width, band.end_row - band.first_row, AV_PIX_FMT_RGB24, width,
                       band.end_row - band.first_row, format, SWS_POINT, nullptr, nullptr, nullptr);
    if (!band.context) ready_ = false;
    bands_.push_back(band);
  }
  for (std::size_t b = 1; b < bands_.size(); ++b) threads_.emplace_back([this, b] { work(b); });
}

FrameConverter::~FrameConverter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  for (Band& band : bands_) sws_freeContext(band.context);
}

void FrameConverter::convertBand(const Band& band) {
  scaler_.scaleRows(rgb_, rgb_size_, from_width_, from_height_, scaled_.data(), band.first_row,
                    band.end_row);
  const uint8_t* source[] = {scaled_.data() + static_cast<std::size_t>(band.first_row) *
                                                  static_cast<std::size_t>(width_) * 3};
  const int source_stride[] = {width_ * 3};
  uint8_t* target[AV_NUM_DATA_POINTERS] = {};
  for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame_->data[plane]; ++plane) {
    const int rows = plane == 1 || plane == 2 ? band.first_row >> chroma_shift_ : band.first_row;
    target[plane] =
        frame_->data[plane] + static_cast<std::ptrdiff_t>(rows) * frame_->linesize[plane];
  }
  sws_scale(band.context, source, source_stride, 0, band.end_row - band.first_row, target,
            frame_->linesize);
}

void FrameConverter::work(std::size_t band) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    convertBand(bands_[band]);
    {
      const std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

void FrameConverter::convert(const uint8_t* rgb, std::size_t rgb_size, int from_width,
                             int from_height, AVFrame* frame) {
  scaler_.prepare(from_width);
  rgb_ = rgb;
  rgb_size_ = rgb_size;
  from_width_ = from_width;
  from_height_ = from_height;
  frame_ = frame;
  if (!threads_.empty()) {
    {
      const std::lock_guard lock(mutex_);
      busy_ = threads_.size();
      ++round_;
    }
    start_.notify_all();
  }
  convertBand(bands_.front());
  if (!threads_.empty()) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
  }
}

}  // namespace morvo::host::record
