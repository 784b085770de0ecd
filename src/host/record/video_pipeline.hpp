#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/record/frame_converter.hpp"
#include "host/record/media_writer.hpp"

namespace morvo::host::record {

// How a video is written: on the caller's thread, or with each picture
// scaled and converted on a thread of its own (in `bands` bands, see
// FrameConverter) and encoded and muxed on another, while the caller goes
// on. Either way the encoder gets the same frames in the same order with
// the same sound between them, so the file holds the same packets.
struct Threading {
  bool pipelined = true;
  int bands = 1;
  // Threads on this machine: pipelined, with a band for each of up to
  // eight cores.
  static Threading forThisMachine();
};

// A video file written from the screen's pictures at their own size and the
// card's PCM. A call that meets a failure returns false; a failure on the
// threads is returned by the next call.
class VideoPipeline {
 public:
  // Sets up the video for `file` and opens its encoder, before the file is
  // made (see MediaWriter::create); nothing, with the reason in `error`,
  // when that fails.
  static std::unique_ptr<VideoPipeline> create(const std::filesystem::path& file,
                                               const RecordFormat& format, VideoShape shape,
                                               Threading threading, std::string& error);
  // Stops the threads; a file not finished stays unfinished.
  ~VideoPipeline();
  VideoPipeline(const VideoPipeline&) = delete;
  VideoPipeline& operator=(const VideoPipeline&) = delete;

  // Opens the file, before any other call (a FIFO waits here for its
  // reader).
  bool openFile();
  bool startAudio(uint32_t rate_hz, int channels);
  // The next frame: the `from_width` x `from_height` RGB picture `rgb`
  // (black when it is too short for that size), or, when `same`, the
  // frame before once more (`rgb` is then not read). Returns before the
  // picture is converted or encoded; `rgb` is not kept.
  bool addVideoFrame(const uint8_t* rgb, std::size_t rgb_size, int from_width, int from_height,
                     bool same);
  bool addAudio(const uint8_t* bytes, std::size_t count);
  // Waits for every frame and sound given, then completes the file.
  bool finish();
  std::string error() const;
  void failWith(const std::string& reason);

 private:
  // One call, in the order it was made, on its way through the threads.
  struct Job {
    enum class Kind { start_audio, picture, same_picture, audio, finish, stop } kind;
    uint32_t rate_hz = 0;
    int channels = 0;
    std::vector<uint8_t> bytes;  // the picture's RGB, or the PCM
    int from_width = 0;
    int from_height = 0;
    AVFrame* frame = nullptr;  // the picture converted, on its way to the encoder
  };

  VideoPipeline(std::unique_ptr<MediaWriter> writer, std::unique_ptr<FrameConverter> converter,
                VideoShape shape, bool pipelined);
  bool failed() const;
  // Hands `job` to the converter's thread, waiting while too many wait; or,
  // not pipelined, runs it.
  void push(Job job);
  // Scales and converts a picture's bytes into a frame of the pool.
  void convert(Job& job);
  // A frame of the pool whose buffers nobody else holds; a new one when
  // every frame is held.
  AVFrame* freeFrame();
  // Runs `job` on the writer, from one thread at a time.
  void encode(Job& job);
  void convertJobs();
  void encodeJobs();

  std::unique_ptr<MediaWriter> writer_;
  std::unique_ptr<FrameConverter> converter_;
  VideoShape shape_;
  AVPixelFormat pixel_format_ = AV_PIX_FMT_NONE;
  bool pipelined_ = true;
  bool finished_ = false;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> to_convert_;
  std::deque<Job> to_encode_;
  std::vector<AVFrame*> pool_;  // touched by the converter's thread only
  std::vector<std::vector<uint8_t>> spare_bytes_;
  bool failed_ = false;
  std::string error_;
  bool finish_done_ = false;
  bool finish_result_ = false;
  std::thread converter_thread_;
  std::thread encoder_thread_;
};

}  // namespace morvo::host::record
