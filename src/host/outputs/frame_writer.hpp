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
// over. The workers write their files side by side, and the run sees them
// as written in the order they were handed over: at the first one that
// cannot be written, none handed over after it is kept.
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

  // A picture to fill and hand over: the memory of one whose file was
  // written, where there is one, so that a run of many frames does not ask
  // for fresh memory for each.
  std::shared_ptr<IndexedPicture> blankPicture();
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
    std::filesystem::path file;
    std::shared_ptr<const IndexedPicture> picture;
    // Written, skipped or failed: it may be taken from the jobs, in turn.
    bool finished = false;
    // Its file was written; it is removed again when one before it failed.
    bool written = false;
    std::optional<Failure> failure;
  };
  // The pictures whose files were written, to fill again; shared with the
  // pictures handed out, which come back here from whichever thread lets
  // go of them last.
  struct Spares {
    std::mutex mutex;
    std::vector<std::unique_ptr<IndexedPicture>> pictures;
  };

  void work();
  // Encodes a job's picture into `png` and writes its file; false, with
  // the job's failure, when it could not.
  static bool writeFile(Job& job, std::vector<uint8_t>& png);
  // Takes the finished jobs at the front from the jobs, in turn: the first
  // failure among them is the writer's, and the files written after it
  // are removed. Called with the lock held.
  void takeFinished();
  // Writes a picture on the caller's thread, with no worker to hand it to.
  void writeHere(std::filesystem::path file, std::shared_ptr<const IndexedPicture> picture);

  mutable std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable job_done_;
  // Every job handed over whose file is not yet written or skipped, in
  // turn; references to them stay valid while others are added or taken.
  std::deque<Job> jobs_;
  // The number of jobs taken from jobs_ (their files written or skipped),
  // of the first job not yet taken up by a worker, and of all handed over.
  uint64_t done_ = 0;
  uint64_t taken_up_ = 0;
  uint64_t handed_over_ = 0;
  // The workers waiting for a picture.
  std::size_t idle_ = 0;
  // A job failed: the pictures not yet taken up are skipped.
  bool some_failed_ = false;
  bool stopping_ = false;
  std::optional<Failure> failure_;
  std::size_t most_waiting_ = 1;
  std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
  std::vector<std::thread> workers_;
};

}  // namespace morvo::host
