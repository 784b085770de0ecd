#include "host/record/recorder.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include "host/record/media_writer.hpp"
#include "host/record/record_format.hpp"
#include "host/record/recording_sink.hpp"
#include "host/record/recording_target.hpp"

namespace morvo::host::record {

namespace {

struct OpenRecording : RecordingFile {
  std::unique_ptr<MediaWriter> writer;
  std::unique_ptr<RecordingTarget> target;
};

std::string problemWith(const RecordSettings& settings) {
  std::string error;
  const auto format = recordFormatFor(settings.file, error);
  if (!format) return error;
  return unwritablePathReason(settings.file, *format);
}

std::unique_ptr<RecordingFile> openRecording(const RecordSettings& settings, std::string& error) {
  const auto format = recordFormatFor(settings.file, error);
  if (!format) return nullptr;
  // The libraries' own chatter would bury the host's lines; their errors
  // still show.
  av_log_set_level(AV_LOG_ERROR);
  auto opened = std::make_unique<OpenRecording>();
  // The encoder first: a setting it refuses leaves no file behind.
  opened->writer =
      MediaWriter::create(RecordingTarget::writingPathFor(settings.file), *format,
                          VideoShape{settings.width, settings.height, settings.fps}, error);
  if (!opened->writer) return nullptr;
  opened->target = RecordingTarget::claim(settings.file, error);
  if (!opened->target) return nullptr;
  if (!opened->writer->openFile()) {
    error = opened->writer->error();
    return nullptr;
  }
  return opened;
}

std::unique_ptr<RecordingFrontend> attachRecording(std::unique_ptr<RecordingFile> file,
                                                   const RecordRun& run, machine::Frontend& inner) {
  auto& opened = static_cast<OpenRecording&>(*file);
  return std::make_unique<RecordingSink>(std::move(opened.writer), std::move(opened.target), run,
                                         inner);
}

}  // namespace

Recorder videoFileRecorder() {
  return Recorder{.check = problemWith, .open = openRecording, .attach = attachRecording};
}

}  // namespace morvo::host::record
