#include "host/record/media_decoders.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <limits>
#include <vector>

#include "host/record/media_input.hpp"

namespace morvo::host::record {

namespace {

// The samples a WAV file's data chunk can hold, with room for its header.
constexpr std::size_t kMostSamples = std::numeric_limits<int32_t>::max() - 64;

// Mixes and resamples the decoded frames into float samples, set up by the
// first frame; a rate or a number of channels of 0 keeps the sound's own.
class Resampler {
 public:
  Resampler(int rate_hz, int channels) {
    sound_.rate_hz = rate_hz;
    sound_.channels = channels;
  }
  ~Resampler() {
    swr_free(&context_);
    av_channel_layout_uninit(&out_layout_);
    av_channel_layout_uninit(&in_layout_);
  }
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool add(const AVFrame* frame, std::string& error) {
    if (context_ == nullptr && !start(frame, error)) return false;
    if (frame->sample_rate != in_rate_ || frame->format != in_format_ ||
        av_channel_layout_compare(&frame->ch_layout, &frame_layout_) != 0) {
      error = "its sound changes its format partway";
      return false;
    }
    return convert(frame->extended_data, frame->nb_samples, error);
  }
  // What the resampler still holds; the sound, or nothing with the reason.
  std::optional<convert::PcmSound> finish(std::string& error) {
    if (context_ != nullptr && !convert(nullptr, 0, error)) return std::nullopt;
    if (sound_.samples.empty()) {
      error = "its sound has no samples";
      return std::nullopt;
    }
    return std::move(sound_);
  }

 private:
  bool start(const AVFrame* frame, std::string& error) {
    in_rate_ = frame->sample_rate;
    in_format_ = frame->format;
    if (av_channel_layout_copy(&frame_layout_, &frame->ch_layout) < 0) {
      error = "out of memory";
      return false;
    }
    // A file that names no speakers is taken in the usual order for its
    // number of channels.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in_layout_, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in_layout_, &frame->ch_layout) < 0) {
      error = "out of memory";
      return false;
    }
    if (sound_.rate_hz == 0) sound_.rate_hz = in_rate_;
    if (sound_.channels == 0) sound_.channels = in_layout_.nb_channels;
    if (sound_.channels == in_layout_.nb_channels) {
      if (av_channel_layout_copy(&out_layout_, &in_layout_) < 0) {
        error = "out of memory";
        return false;
      }
    } else {
      av_channel_layout_default(&out_layout_, sound_.channels);
    }
    const int made =
        swr_alloc_set_opts2(&context_, &out_layout_, AV_SAMPLE_FMT_FLT, sound_.rate_hz, &in_layout_,
                            static_cast<AVSampleFormat>(in_format_), in_rate_, 0, nullptr);
    if (made < 0 || !mixEvenly() || swr_init(context_) < 0) {
      error = "its sound cannot be resampled";
      return false;
    }
    return true;
  }

  // One channel out is the mean of the channels in, as sound tools mix
  // down, so that a full-scale stereo sound does not clip; the library's
  // own mix would add the two sides at -3 dB each.
  bool mixEvenly() {
    if (sound_.channels != 1 || in_layout_.nb_channels == 1) return true;
    const int in_channels = in_layout_.nb_channels;
    const std::vector<double> matrix(static_cast<std::size_t>(in_channels), 1.0 / in_channels);
    return swr_set_matrix(context_, matrix.data(), in_channels) >= 0;
  }

  bool convert(uint8_t** in, int in_count, std::string& error) {
    const int room = swr_get_out_samples(context_, in_count);
    if (room < 0) {
      error = "its sound cannot be resampled";
      return false;
    }
    const std::size_t had = sound_.samples.size();
    const auto channels = static_cast<std::size_t>(sound_.channels);
    if (had / channels + static_cast<std::size_t>(room) > kMostSamples) {
      error = "its sound is longer than a WAV file holds";
      return false;
    }
    sound_.samples.resize(had + static_cast<std::size_t>(room) * channels);
    auto* out = reinterpret_cast<uint8_t*>(sound_.samples.data() + had);
    const int made = swr_convert(context_, &out, room, const_cast<const uint8_t**>(in), in_count);
    if (made < 0) {
      error = "its sound cannot be resampled: " + libraryError(made);
      return false;
    }
    sound_.samples.resize(had + static_cast<std::size_t>(made) * channels);
    return true;
  }

  convert::PcmSound sound_;
  AVChannelLayout out_layout_{};
  AVChannelLayout in_layout_{};
  AVChannelLayout frame_layout_{};
  SwrContext* context_ = nullptr;
  int in_rate_ = 0;
  int in_format_ = -1;
};

}  // namespace

std::optional<convert::PcmSound> decodeSound(const std::filesystem::path& path, int rate_hz,
                                             int channels, std::string& error) {
  const auto input = MediaInput::open(path, AVMEDIA_TYPE_AUDIO, "sound", error);
  if (!input) return std::nullopt;
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) {
    error = "out of memory";
    return std::nullopt;
  }
  Resampler resampler(rate_hz, channels);
  bool ok = true;
  while (ok && input->nextFrame(frame, error)) {
    ok = resampler.add(frame, error);
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  if (!ok || !error.empty()) return std::nullopt;
  return resampler.finish(error);
}

}  // namespace morvo::host::record
