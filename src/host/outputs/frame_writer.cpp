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

std::shared_ptr<IndexedPicture> FrameWriter::blankPicture() {
  std::unique_ptr<IndexedPicture> picture;
  {
    const std::lock_guard lock(spares_->mutex);
    if (!spares_->pictures.empty()) {
      picture = std::move(spares_->pictures.back());
      spares_->pictures.pop_back();
    }
  }
  if (!picture) picture = std::make_unique<IndexedPicture>();
  return {picture.release(), [spares = spares_](IndexedPicture* done) {
            std::unique_ptr<IndexedPicture> kept(done);
            const std::lock_guard lock(spares->mutex);
            // Without memory to keep it, it is simply let go.
            try {
              spares->pictures.push_back(std::move(kept));
            } catch (const std::bad_alloc&) {
            }
          }};
}

void FrameWriter::write(std::filesystem::path file, std::shared_ptr<const IndexedPicture> picture) {
  if (workers_.empty()) {
    writeHere(std::move(file), std::move(picture));
    return;
  }
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return handed_over_ - done_ < most_waiting_; });
  jobs_.push_back({.file = std::move(file), .picture = std::move(picture)});
  ++handed_over_;
  // A worker wakes the next one while pictures wait (see work()), so that
  // waking them costs the run at most one call a picture, and none while
  // the workers are busy.
  const bool wake = idle_ > 0 && taken_up_ + 1 == handed_over_;
  lock.unlock();
  if (wake) job_ready_.notify_one();
}

void FrameWriter::drain() {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return done_ == handed_over_; });
}

std::optional<FrameWriter::Failure> FrameWriter::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

bool FrameWriter::writeFile(Job& job, std::vector<uint8_t>& png) {
  std::string error;
  try {
    if (encodeIndexedPng(*job.picture, png, error) && writePngFile(job.file, png, error)) {
      return true;
    }
    job.failure = Failure{.file = std::move(job.file), .reason = std::move(error)};
  } catch (const std::bad_alloc&) {
    // Nothing here may ask for memory: the file's name is moved, not copied.
    job.failure = Failure{.file = std::move(job.file), .out_of_memory = true};
  }
  return false;
}

void FrameWriter::work() {
  std::vector<uint8_t> png;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    job_ready_.wait(lock, [&] { return stopping_ || taken_up_ < handed_over_; });
    --idle_;
    // Stopping comes only after the last picture was handed over, and
    // every one of them is still written.
    if (taken_up_ == handed_over_) return;
    Job& job = jobs_[static_cast<std::size_t>(taken_up_ - done_)];
    ++taken_up_;
    const bool skip = some_failed_;
    const bool wake_next = idle_ > 0 && taken_up_ < handed_over_;
    lock.unlock();
    if (wake_next) job_ready_.notify_one();
    const bool written = !skip && writeFile(job, png);
    job.picture.reset();
    lock.lock();
    job.written = written;
    job.finished = true;
    some_failed_ = some_failed_ || job.failure;
    takeFinished();
  }
}

void FrameWriter::takeFinished() {
  while (!jobs_.empty() && jobs_.front().finished) {
    Job& job = jobs_.front();
    if (!failure_ && job.failure) {
      failure_ = std::move(job.failure);
    } else if (failure_ && job.written) {
      // Written beside the one that failed before it: not kept.
      std::error_code ignored;
      std::filesystem::remove(job.file, ignored);
    }
    jobs_.pop_front();
    ++done_;
    job_done_.notify_all();
  }
}

void FrameWriter::writeHere(std::filesystem::path file,
                            std::shared_ptr<const IndexedPicture> picture) {
  if (failure()) return;
  Job job{.file = std::move(file), .picture = std::move(picture)};
  std::vector<uint8_t> png;
  if (writeFile(job, png)) return;
  const std::lock_guard lock(mutex_);
  failure_ = std::move(job.failure);
}

}  // namespace morvo::host
