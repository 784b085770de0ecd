// The headless recording of the whole presentation (31.5 s emulated, ended
// by the end of its input, no tail) for each format, against the encoder
// alone on the same frames and sound, given from memory on one thread, and
// against FFmpeg's command-line tool making the same file from the run's
// captured pictures and sound with the same settings; wall times, medians
// of runs taken in turn. The recording's goal: within 1.25 times the
// encoder alone, faster than the tool.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/presentation.hpp"
#include "bench/process_run.hpp"
#include "bench/shipped_run.hpp"
#include "host/outputs/capture_directory.hpp"
#include "host/outputs/capture_recorder.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/record/frame_converter.hpp"
#include "host/record/media_writer.hpp"
#include "host/record/record_format.hpp"
#include "host/record/recorder.hpp"
#include "host/record/recording_sink.hpp"
#include "host/record/recording_target.hpp"
#include "host/record/video_file.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"
#include "tests/support/scratch_directory.hpp"

// What the recording hands the module, kept instead of written.
struct MorvoVideoFile {
  struct Call {
    enum class Kind { start_audio, picture, same_picture, audio } kind;
    std::size_t index = 0;  // of the picture or the sound
    uint32_t rate_hz = 0;
    int channels = 0;
  };
  struct Picture {
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
  };
  std::vector<Call> calls;
  std::vector<Picture> pictures;
  std::vector<std::vector<uint8_t>> sounds;
};

namespace {

using morvo::host::record::VideoShape;

constexpr int kRuns = 3;
constexpr VideoShape kShape = {1280, 960, 60};
constexpr std::array<const char*, 2> kExtensions = {"mkv", "mp4"};

MorvoVideoFile kept;

// A module whose file keeps every call.
const MorvoRecordModule& keepingModule() {
  static const MorvoRecordModule module = {
      .abi = MORVO_RECORD_MODULE_ABI,
      .size = sizeof(MorvoRecordModule),
      .video_check = [](const char*, char*, size_t) { return 1; },
      .video_open = [](const char*, const char*, int, int, int, char*, size_t) { return &kept; },
      .video_open_file = [](MorvoVideoFile*) { return 1; },
      .video_start_audio =
          [](MorvoVideoFile* file, uint32_t rate_hz, int channels) {
            file->calls.push_back({MorvoVideoFile::Call::Kind::start_audio, 0, rate_hz, channels});
            return 1;
          },
      .video_add_frame =
          [](MorvoVideoFile* file, const uint8_t* rgb, int width, int height, int same) {
            if (same) {
              file->calls.push_back({MorvoVideoFile::Call::Kind::same_picture});
              return 1;
            }
            const std::size_t size = rgb ? static_cast<std::size_t>(width * height * 3) : 0;
            file->pictures.push_back({std::vector<uint8_t>(rgb, rgb + size), width, height});
            file->calls.push_back({MorvoVideoFile::Call::Kind::picture, file->pictures.size() - 1});
            return 1;
          },
      .video_add_audio =
          [](MorvoVideoFile* file, const uint8_t* bytes, size_t count) {
            file->sounds.emplace_back(bytes, bytes + count);
            file->calls.push_back({MorvoVideoFile::Call::Kind::audio, file->sounds.size() - 1});
            return 1;
          },
      .video_finish = [](MorvoVideoFile*) { return 1; },
      .video_error = [](MorvoVideoFile*) { return ""; },
      .video_close = [](MorvoVideoFile*) {},
      .decode_picture = [](const char*, MorvoPictureBuffer*, char*, size_t) { return 0; },
      .decode_sound = [](const char*, int, int, MorvoSoundBuffer*, char*, size_t) { return 0; },
      .free_buffer = [](void*) {},
  };
  return module;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of the shipped presentation with `frontend` in front of a
// headless host; the reason it ended.
morvo::platform::EndReason runWith(morvo::machine::Machine& pc,
                                   morvo::machine::Frontend& frontend) {
  pc.setFrontend(&frontend);
  const morvo::platform::EndReason reason = morvo::app::runPresentation(pc);
  pc.setFrontend(nullptr);
  return reason;
}

morvo::host::RecordRun recordRun(const std::filesystem::path& file) {
  morvo::host::RecordRun run;
  run.settings.file = file.string();
  run.settings.tail_s = 0;
  return run;
}

// The calls the recording of the run makes, once.
const MorvoVideoFile& recordedCalls() {
  static const bool made = [] {
    morvo::machine::Machine pc(morvo::bench::shippedRunConfig());
    morvo::host::HeadlessHost host;
    std::string error;
    const morvo::test::ScratchDirectory scratch("bench-kept");
    const std::filesystem::path path = scratch.path() / "kept.mkv";
    auto file =
        morvo::host::record::VideoFile::open(keepingModule(), path.string(), path.string(),
                                             kShape.width, kShape.height, kShape.fps, error);
    auto target = morvo::host::record::RecordingTarget::claim(path, error);
    morvo::host::record::RecordingSink sink(std::move(file), std::move(target), recordRun(path),
                                            host);
    const morvo::platform::EndReason reason = runWith(pc, sink);
    sink.finish(pc.now(), reason);
    return true;
  }();
  (void)made;
  return kept;
}

// The frames of the recorded calls in the encoder's pixel format, made on
// a thread of their own ahead of the encoder, so that each is in memory
// when the encoder is given it.
class FramesAhead {
 public:
  FramesAhead(const MorvoVideoFile& calls, AVPixelFormat format)
      : calls_(calls), converter_(kShape.width, kShape.height, format, 8) {
    for (AVFrame*& frame : ring_) {
      frame = av_frame_alloc();
      frame->format = format;
      frame->width = kShape.width;
      frame->height = kShape.height;
      av_frame_get_buffer(frame, 0);
    }
    thread_ = std::thread([this] { makeFrames(); });
    // The clock starts once the frames first needed are made.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return made_ == std::min(ring_.size() - 1, pictureCount()); });
  }
  ~FramesAhead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    for (AVFrame*& frame : ring_) av_frame_free(&frame);
  }
  // The next picture's frame, valid until the one after is taken.
  const AVFrame* next() {
    std::unique_lock lock(mutex_);
    if (taken_ > 0) ++released_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return made_ > taken_; });
    return ring_[taken_++ % ring_.size()];
  }

 private:
  std::size_t pictureCount() const { return calls_.pictures.size(); }
  void makeFrames() {
    for (std::size_t i = 0; i < pictureCount(); ++i) {
      {
        // A frame is made over once the writer has moved past it: it
        // holds the last picture it was given until the next one.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || i < released_ + ring_.size() - 1; });
        if (stopping_) return;
      }
      AVFrame* frame = ring_[i % ring_.size()];
      av_frame_make_writable(frame);
      const MorvoVideoFile::Picture& picture = calls_.pictures[i];
      converter_.convert(picture.rgb.data(), picture.rgb.size(), picture.width, picture.height,
                         frame);
      {
        const std::lock_guard lock(mutex_);
        ++made_;
      }
      changed_.notify_all();
    }
  }

  const MorvoVideoFile& calls_;
  morvo::host::record::FrameConverter converter_;
  std::array<AVFrame*, 24> ring_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t made_ = 0;
  std::size_t taken_ = 0;
  std::size_t released_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// One run of the encoder alone on the recorded calls into `file`: the
// seconds from the first call to the file's completion; nothing, with the
// reason in `error`, when it failed.
std::optional<double> encoderAlone(const std::filesystem::path& file, std::string& error) {
  const MorvoVideoFile& calls = recordedCalls();
  const auto format = morvo::host::record::recordFormatFor(file, error);
  if (!format) return std::nullopt;
  auto writer = morvo::host::record::MediaWriter::create(file, *format, kShape, error);
  if (!writer) return std::nullopt;
  if (!writer->openFile()) {
    error = writer->error();
    return std::nullopt;
  }
  FramesAhead frames(calls, writer->pixelFormat());
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (const MorvoVideoFile::Call& call : calls.calls) {
    switch (call.kind) {
      case MorvoVideoFile::Call::Kind::start_audio:
        ok = ok && writer->startAudio(call.rate_hz, call.channels);
        break;
      case MorvoVideoFile::Call::Kind::picture:
        ok = ok && writer->addVideoFrame(frames.next());
        break;
      case MorvoVideoFile::Call::Kind::same_picture:
        ok = ok && writer->addVideoFrame(nullptr);
        break;
      case MorvoVideoFile::Call::Kind::audio: {
        const std::vector<uint8_t>& sound = calls.sounds[call.index];
        ok = ok && writer->addAudio(sound.data(), sound.size());
        break;
      }
    }
  }
  ok = ok && writer->finish();
  if (!ok) {
    error = writer->error();
    return std::nullopt;
  }
  return secondsSince(start);
}

// The run's pictures and sound as a capture writes them, once.
const std::filesystem::path& capturedRun() {
  static const morvo::test::ScratchDirectory scratch("bench-captured");
  static const bool made = [] {
    morvo::machine::Machine pc(morvo::bench::shippedRunConfig());
    morvo::host::HeadlessHost host;
    std::string error;
    auto directory = morvo::host::CaptureDirectory::claim(scratch.path() / "capture", error);
    morvo::host::CaptureRecorder capture(std::move(*directory), host);
    runWith(pc, capture);
    capture.finish();
    // The concat demuxer's list: each picture held until the next one.
    std::vector<std::pair<std::filesystem::path, double>> frames;
    for (const auto& entry :
         std::filesystem::directory_iterator(scratch.path() / "capture" / "frames")) {
      frames.emplace_back(entry.path(),
                          std::stod(entry.path().stem().string().substr(0, 8)) / 1000);
    }
    std::sort(frames.begin(), frames.end());
    std::ofstream list(scratch.path() / "frames.txt");
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const double until =
          i + 1 < frames.size() ? frames[i + 1].second : morvo::machine::toSeconds(pc.now());
      if (until <= frames[i].second) continue;
      list << "file '" << frames[i].first.string() << "'\nduration " << until - frames[i].second
           << "\n";
    }
    list << "file '" << frames.back().first.string() << "'\n";
    return true;
  }();
  (void)made;
  return scratch.path();
}

// FFmpeg's command-line tool making `file` from the run's captured pictures
// and sound with the recording's settings, as a whole process: its wall
// time; nothing when it failed.
std::optional<double> commandLineTool(const std::filesystem::path& file,
                                      const std::string& extension) {
  const std::filesystem::path& captured = capturedRun();
  const std::string size = std::to_string(kShape.width) + ":" + std::to_string(kShape.height);
  std::vector<std::string> args = {"ffmpeg",    "-v",
                                   "error",     "-y",
                                   "-f",        "concat",
                                   "-safe",     "0",
                                   "-i",        (captured / "frames.txt").string(),
                                   "-i",        (captured / "capture" / "audio.wav").string(),
                                   "-fps_mode", "cfr",
                                   "-r",        std::to_string(kShape.fps)};
  if (extension == "mkv") {
    args.insert(args.end(),
                {"-vf", "scale=" + size + ":flags=neighbor,format=bgr0", "-c:v", "ffv1", "-level",
                 "3", "-slices", "16", "-slicecrc", "1", "-g", "1", "-c:a", "pcm_u8"});
  } else {
    args.insert(args.end(), {"-vf",
                             "scale=" + size + ":flags=neighbor,format=yuv420p",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "ultrafast",
                             "-crf",
                             "18",
                             "-g",
                             std::to_string(4 * kShape.fps),
                             "-color_range",
                             "tv",
                             "-colorspace",
                             "smpte170m",
                             "-color_primaries",
                             "smpte170m",
                             "-color_trc",
                             "smpte170m",
                             "-c:a",
                             "aac",
                             "-b:a",
                             "96k",
                             "-ar",
                             "48000",
                             "-movflags",
                             "+faststart"});
  }
  args.push_back(file.string());
  const morvo::bench::ProcessRun run = morvo::bench::runProcess(args);
  if (!run.ok) return std::nullopt;
  return run.wall_s;
}

// One headless recording of the run through the recording module into
// `file`: its wall time; nothing, with the reason in `error`, when it
// failed.
std::optional<double> recordingRun(const std::filesystem::path& file, std::string& error) {
  static const morvo::host::Recorder recorder = morvo::host::record::videoFileRecorder();
  const auto start = std::chrono::steady_clock::now();
  morvo::machine::Machine pc(morvo::bench::shippedRunConfig());
  morvo::host::HeadlessHost host;
  const morvo::host::RecordRun run = recordRun(file);
  auto opened = recorder.open(run.settings, error);
  if (!opened) return std::nullopt;
  auto sink = recorder.attach(std::move(opened), run, host);
  const morvo::platform::EndReason reason = runWith(pc, *sink);
  if (!sink->finish(pc.now(), reason)) {
    error = "the recording failed";
    return std::nullopt;
  }
  return secondsSince(start);
}

// The three in turn, run after run, so that each ratio is taken from runs
// that met the same load.
void recording(benchmark::State& state, const std::string& extension) {
  morvo::platform::setMessageSink([](const std::string&) {});
  const morvo::test::ScratchDirectory scratch("bench-record");
  std::vector<double> recorded_s;
  std::vector<double> alone_s;
  std::vector<double> tool_s;
  for (auto _ : state) {
    std::string error;
    const auto alone = encoderAlone(scratch.path() / ("alone." + extension), error);
    const auto tool = commandLineTool(scratch.path() / ("tool." + extension), extension);
    const auto recorded = recordingRun(scratch.path() / ("melt." + extension), error);
    if (!alone || !recorded) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (!tool) {
      state.SkipWithError("FFmpeg's command-line tool failed");
      return;
    }
    alone_s.push_back(*alone);
    tool_s.push_back(*tool);
    recorded_s.push_back(*recorded);
    state.SetIterationTime(*recorded);
  }
  const double median_s = morvo::bench::median(recorded_s);
  const double encoder_alone_s = morvo::bench::median(alone_s);
  const double command_line_s = morvo::bench::median(tool_s);
  state.counters["median_s"] = median_s;
  state.counters["encoder_alone_s"] = encoder_alone_s;
  state.counters["tool_s"] = command_line_s;
  state.counters["x_encoder_alone"] = median_s / encoder_alone_s;
  state.counters["x_tool"] = median_s / command_line_s;
  state.SetLabel("goal: x_encoder_alone <= 1.25, x_tool < 1");
}

const bool registered = [] {
  for (const char* extension : kExtensions) {
    benchmark::RegisterBenchmark((std::string("recording/") + extension).c_str(), recording,
                                 std::string(extension))
        ->Iterations(kRuns)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
