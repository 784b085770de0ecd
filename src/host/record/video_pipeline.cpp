#include "host/record/video_pipeline.hpp"

#include <algorithm>

namespace morvo::host::record {

namespace {

// Calls waiting to be converted, and frames converted waiting for the
// encoder: enough to keep both threads busy, few enough to hold little.
constexpr std::size_t kMostToConvert = 8;
constexpr std::size_t kMostToEncode = 6;
constexpr unsigned kMostBands = 8;

}  // namespace

Threading Threading::forThisMachine() {
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  return {.pipelined = cores > 1, .bands = static_cast<int>(std::min(cores, kMostBands))};
}

std::unique_ptr<VideoPipeline> VideoPipeline::create(const std::filesystem::path& file,
                                                     const RecordFormat& format, VideoShape shape,
                                                     Threading threading, std::string& error) {
  auto writer = MediaWriter::create(file, format, shape, error);
  if (!writer) return nullptr;
  auto converter = std::make_unique<FrameConverter>(shape.width, shape.height,
                                                    writer->pixelFormat(), threading.bands);
  if (!converter->ready()) {
    error = "cannot convert the pictures to the encoder's pixel format";
    return nullptr;
  }
  return std::unique_ptr<VideoPipeline>(
      new VideoPipeline(std::move(writer), std::move(converter), shape, threading.pipelined));
}

VideoPipeline::VideoPipeline(std::unique_ptr<MediaWriter> writer,
                             std::unique_ptr<FrameConverter> converter, VideoShape shape,
                             bool pipelined)
    : writer_(std::move(writer)),
      converter_(std::move(converter)),
      shape_(shape),
      pixel_format_(writer_->pixelFormat()),
      pipelined_(pipelined) {
  if (!pipelined_) return;
  converter_thread_ = std::thread([this] { convertJobs(); });
  encoder_thread_ = std::thread([this] { encodeJobs(); });
}

VideoPipeline::~VideoPipeline() {
  if (converter_thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      to_convert_.clear();
    }
    push({.kind = Job::Kind::stop});
    converter_thread_.join();
    encoder_thread_.join();
  }
  for (AVFrame*& frame : pool_) av_frame_free(&frame);
}

bool VideoPipeline::failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

std::string VideoPipeline::error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

bool VideoPipeline::openFile() {
  if (writer_->openFile()) return true;
  failWith(writer_->error());
  return false;
}

void VideoPipeline::failWith(const std::string& reason) {
  const std::lock_guard lock(mutex_);
  if (failed_) return;
  failed_ = true;
  error_ = reason;
}

bool VideoPipeline::startAudio(uint32_t rate_hz, int channels) {
  if (failed()) return false;
  push({.kind = Job::Kind::start_audio, .rate_hz = rate_hz, .channels = channels});
  return !failed();
}

bool VideoPipeline::addVideoFrame(const uint8_t* rgb, std::size_t rgb_size, int from_width,
                                  int from_height, bool same) {
  if (failed()) return false;
  Job job{.kind = same ? Job::Kind::same_picture : Job::Kind::picture};
  if (!same) {
    {
      const std::lock_guard lock(mutex_);
      if (!spare_bytes_.empty()) {
        job.bytes = std::move(spare_bytes_.back());
        spare_bytes_.pop_back();
      }
    }
    job.bytes.assign(rgb, rgb + (rgb ? rgb_size : 0));
    job.from_width = from_width;
    job.from_height = from_height;
  }
  push(std::move(job));
  return !failed();
}

bool VideoPipeline::addAudio(const uint8_t* bytes, std::size_t count) {
  if (failed()) return false;
  push({.kind = Job::Kind::audio, .bytes = std::vector<uint8_t>(bytes, bytes + count)});
  return !failed();
}

bool VideoPipeline::finish() {
  if (finished_) return !failed();
  finished_ = true;
  push({.kind = Job::Kind::finish});
  if (pipelined_) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return finish_done_; });
    }
    push({.kind = Job::Kind::stop});
    converter_thread_.join();
    encoder_thread_.join();
  }
  const std::lock_guard lock(mutex_);
  return finish_result_ && !failed_;
}

void VideoPipeline::push(Job job) {
  if (!pipelined_) {
    if (job.kind == Job::Kind::picture) convert(job);
    encode(job);
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return to_convert_.size() < kMostToConvert; });
  to_convert_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

AVFrame* VideoPipeline::freeFrame() {
  // The writer lets go of a frame once the encoder has it and the next
  // picture came; the encoder, once it has encoded it. Until then the
  // frame is not written over.
  for (AVFrame* frame : pool_) {
    if (av_frame_is_writable(frame)) return frame;
  }
  AVFrame* frame = av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = pixel_format_;
  frame->width = shape_.width;
  frame->height = shape_.height;
  if (av_frame_get_buffer(frame, 0) < 0) {
    av_frame_free(&frame);
    return nullptr;
  }
  pool_.push_back(frame);
  return frame;
}

void VideoPipeline::convert(Job& job) {
  if (failed()) return;
  AVFrame* frame = freeFrame();
  // A reference of the job's own, which keeps the pool from giving the
  // frame out again until the writer is done with it.
  job.frame = frame ? av_frame_clone(frame) : nullptr;
  if (!job.frame) {
    failWith("out of memory");
    return;
  }
  converter_->convert(job.bytes.data(), job.bytes.size(), job.from_width, job.from_height, frame);
  const std::lock_guard lock(mutex_);
  if (spare_bytes_.size() < kMostToConvert + 1) spare_bytes_.push_back(std::move(job.bytes));
}

void VideoPipeline::encode(Job& job) {
  bool ok = !failed();
  if (ok) {
    switch (job.kind) {
      case Job::Kind::start_audio:
        ok = writer_->startAudio(job.rate_hz, job.channels);
        break;
      case Job::Kind::picture:
        ok = writer_->addVideoFrame(job.frame);
        break;
      case Job::Kind::same_picture:
        ok = writer_->addVideoFrame(nullptr);
        break;
      case Job::Kind::audio:
        ok = writer_->addAudio(job.bytes.data(), job.bytes.size());
        break;
      case Job::Kind::finish:
        ok = writer_->finish();
        break;
      case Job::Kind::stop:
        break;
    }
    if (!ok) failWith(writer_->error());
  }
  av_frame_free(&job.frame);
  if (job.kind != Job::Kind::finish) return;
  {
    const std::lock_guard lock(mutex_);
    finish_done_ = true;
    finish_result_ = ok;
  }
  changed_.notify_all();
}

void VideoPipeline::convertJobs() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !to_convert_.empty(); });
    Job job = std::move(to_convert_.front());
    to_convert_.pop_front();
    lock.unlock();
    changed_.notify_all();
    if (job.kind == Job::Kind::picture) convert(job);
    const bool stop = job.kind == Job::Kind::stop;
    lock.lock();
    changed_.wait(lock, [&] { return to_encode_.size() < kMostToEncode; });
    to_encode_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
    if (stop) return;
  }
}

void VideoPipeline::encodeJobs() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !to_encode_.empty(); });
    Job job = std::move(to_encode_.front());
    to_encode_.pop_front();
    lock.unlock();
    changed_.notify_all();
    if (job.kind == Job::Kind::stop) return;
    encode(job);
  }
}

}  // namespace morvo::host::record
