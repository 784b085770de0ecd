#include "host/record/media_input.hpp"

namespace morvo::host::record {

std::string libraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::unique_ptr<MediaInput> MediaInput::open(const std::filesystem::path& path, AVMediaType kind,
                                             const std::string& what, std::string& error) {
  // The libraries' own lines would stand beside the one that says why.
  av_log_set_level(AV_LOG_QUIET);
  std::unique_ptr<MediaInput> input(new MediaInput);
  int status = avformat_open_input(&input->format_, path.c_str(), nullptr, nullptr);
  if (status < 0) {
    error = "cannot read it: " + libraryError(status);
    return nullptr;
  }
  status = avformat_find_stream_info(input->format_, nullptr);
  if (status < 0) {
    error = "cannot make out its format: " + libraryError(status);
    return nullptr;
  }
  const AVCodec* codec = nullptr;
  input->stream_ = av_find_best_stream(input->format_, kind, -1, -1, &codec, 0);
  if (input->stream_ < 0 || codec == nullptr) {
    error = input->stream_ == AVERROR_DECODER_NOT_FOUND ? "its " + what + " cannot be decoded"
                                                        : "it holds no " + what;
    return nullptr;
  }
  input->decoder_ = avcodec_alloc_context3(codec);
  input->packet_ = av_packet_alloc();
  if (input->decoder_ == nullptr || input->packet_ == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  const AVStream* stream = input->format_->streams[input->stream_];
  status = avcodec_parameters_to_context(input->decoder_, stream->codecpar);
  if (status >= 0) status = avcodec_open2(input->decoder_, codec, nullptr);
  if (status < 0) {
    error = "its " + what + " cannot be decoded: " + libraryError(status);
    return nullptr;
  }
  return input;
}

MediaInput::~MediaInput() {
  av_packet_free(&packet_);
  avcodec_free_context(&decoder_);
  avformat_close_input(&format_);
}

bool MediaInput::nextFrame(AVFrame* frame, std::string& error) {
  for (;;) {
    const int received = avcodec_receive_frame(decoder_, frame);
    if (received == 0) return true;
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) {
      error = "it cannot be decoded: " + libraryError(received);
      return false;
    }
    if (draining_) return false;
    // The decoder wants more: the stream's next packet, or at the end of
    // the file the signal to give out what it still holds.
    int read = 0;
    while ((read = av_read_frame(format_, packet_)) >= 0 && packet_->stream_index != stream_) {
      av_packet_unref(packet_);
    }
    int sent = 0;
    if (read < 0) {
      draining_ = true;
      sent = avcodec_send_packet(decoder_, nullptr);
    } else {
      sent = avcodec_send_packet(decoder_, packet_);
      av_packet_unref(packet_);
    }
    // A damaged packet is passed over, as players do; the decoder still
    // gives what it made of the rest.
    if (sent < 0 && sent != AVERROR_INVALIDDATA) {
      error = "it cannot be decoded: " + libraryError(sent);
      return false;
    }
  }
}

}  // namespace morvo::host::record
