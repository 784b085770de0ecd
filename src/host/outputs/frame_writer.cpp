#include "host/outputs/frame_writer.hpp"

#include <algorithm>
#include <new>
#include <system_error>

#include "host/outputs/png_writer.hpp"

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
  // A host short of threads (or of memory for their stacks) gets what it
  // can: fewer workers, or none.
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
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
  if (workers_.empty()) {
    writeHere(file, *picture);
    return;
  }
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
    bool encoded = false;
    try {
      encoded = !skip && encodeIndexedPng(*job.picture, png, error);
    } catch (const std::bad_alloc&) {
      // Nothing here may ask for memory: the file's name is moved, not copied.
      lock.lock();
      if (!failure_) failure_ = Failure{.file = std::move(job.file), .out_of_memory = true};
      lock.unlock();
    }
    job.picture.reset();
    finishJob(job, encoded, png, error);
  }
}

void FrameWriter::finishJob(Job& job, bool encoded, const std::vector<uint8_t>& png,
                            std::string& error) {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return next_to_write_ == job.number; });
  // Only the job whose turn it is gets here, so the file is written
  // outside the lock and the others can go on compressing.
  if (!failure_) {
    lock.unlock();
    bool written = false;
    bool out_of_memory = false;
    try {
      written = encoded && writePngFile(job.file, png, error);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    lock.lock();
    if (!written && !failure_)
      failure_ = Failure{std::move(job.file), std::move(error), out_of_memory};
  }
  ++next_to_write_;
  lock.unlock();
  job_done_.notify_all();
}

void FrameWriter::writeHere(const std::filesystem::path& file, const IndexedPicture& picture) {
  if (failure_) return;
  std::vector<uint8_t> png;
  std::string error;
  if (!encodeIndexedPng(picture, png, error) || !writePngFile(file, png, error)) {
    const std::lock_guard lock(mutex_);
    failure_ = Failure{file, error};
  }
}

}  // namespace morvo::host
