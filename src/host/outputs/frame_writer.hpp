#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/outputs/png_writer.hpp"

namespace morvo::host {

// Writes pictures as palette PNG files (see encodeIndexedPng) on worker
// threads, so that the run does not wait for their compression; where no
// worker thread can be started, on the caller's thread as it hands them
// over. The files are written one after another in the order they were
// handed over; at the first one that cannot be written, none handed over
// after it is written.
class FrameWriter {
 public:
  struct Failure {
    std::filesystem::path file;
    std::string reason;
    // A worker found no memory for the picture.
    bool out_of_memory = false;
  };

  FrameWriter();
  // Writes every picture handed over before it returns.
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Hands over a picture for `file`; waits while the workers are too far
  // behind, so that pictures waiting stay few.
  void write(std::filesystem::path file, std::shared_ptr<const IndexedPicture> picture);
  // Waits until every picture handed over is written, or skipped after a
  // failure.
  void drain();
  // The first file that could not be written, once there is one.
  std::optional<Failure> failure() const;

 private:
  struct Job {
    uint64_t number;
    std::filesystem::path file;
    std::shared_ptr<const IndexedPicture> picture;
  };

  void work();
  void finishJob(Job& job, bool encoded, const std::vector<uint8_t>& png, std::string& error);
  // Writes a picture on the caller's thread, with no worker to hand it to.
  void writeHere(const std::filesystem::path& file, const IndexedPicture& picture);

  mutable std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable job_done_;
  std::deque<Job> jobs_;
  uint64_t handed_over_ = 0;
  // The number of the next job whose file may be written.
  uint64_t next_to_write_ = 0;
  bool stopping_ = false;
  std::optional<Failure> failure_;
  std::size_t most_waiting_ = 1;
  std::vector<std::thread> workers_;
};

}  // namespace morvo::host
