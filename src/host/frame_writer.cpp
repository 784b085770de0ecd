#include "host/frame_writer.hpp"

#include <algorithm>

#include "host/png_writer.hpp"

namespace morvo::host {

namespace {

// Enough to keep up with the fastest runs without taking the whole machine.
constexpr unsigned kMostWorkers = 8;

unsigned workerCount() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

}  // namespace

FrameWriter::FrameWriter() {
  const unsigned workers = workerCount();
  most_waiting_ = 2 * static_cast<std::size_t>(workers);
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

FrameWriter::~FrameWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  job_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void FrameWriter::write(std::filesystem::path file, std::shared_ptr<const IndexedPicture> picture) {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return handed_over_ - next_to_write_ < most_waiting_; });
  jobs_.push_back({handed_over_++, std::move(file), std::move(picture)});
  lock.unlock();
  job_ready_.notify_one();
}

void FrameWriter::drain() {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return next_to_write_ == handed_over_; });
}

std::optional<FrameWriter::Failure> FrameWriter::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void FrameWriter::work() {
  std::vector<uint8_t> png;
  for (;;) {
    std::unique_lock lock(mutex_);
    job_ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    // Stopping comes only after the last picture was handed over, and
    // every one of them is still written.
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const bool skip = failure_.has_value();
    lock.unlock();
    std::string error;
    const bool encoded = !skip && encodeIndexedPng(*job.picture, png, error);
    job.picture.reset();
    finishJob(job, encoded, png, error);
  }
}

void FrameWriter::finishJob(const Job& job, bool encoded, const std::vector<uint8_t>& png,
                            std::string& error) {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return next_to_write_ == job.number; });
  // Only the job whose turn it is gets here, so the file is written
  // outside the lock and the others can go on compressing.
  if (!failure_) {
    lock.unlock();
    const bool written = encoded && writePngFile(job.file, png, error);
    lock.lock();
    if (!written) failure_ = Failure{job.file, error};
  }
  ++next_to_write_;
  lock.unlock();
  job_done_.notify_all();
}

}  // namespace morvo::host
