#include "host/record/recorder.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include "host/record/media_writer.hpp"
#include "host/record/record_format.hpp"
#include "host/record/recording_sink.hpp"

namespace morvo::host::record {

namespace {

std::string problemWith(const RecordSettings& settings) {
  std::string error;
  if (!recordFormatFor(settings.file, error)) return error;
  return unwritablePathReason(settings.file);
}

std::unique_ptr<RecordingFrontend> startRecording(const RecordRun& run, machine::Frontend& inner,
                                                  std::string& error) {
  const auto format = recordFormatFor(run.settings.file, error);
  if (!format) return nullptr;
  // The libraries' own chatter would bury the host's lines; their errors
  // still show.
  av_log_set_level(AV_LOG_ERROR);
  auto writer = MediaWriter::open(
      run.settings.file, *format,
      VideoShape{run.settings.width, run.settings.height, run.settings.fps}, error);
  if (!writer) return nullptr;
  return std::make_unique<RecordingSink>(std::move(writer), run, inner);
}

}  // namespace

Recorder videoFileRecorder() {
  return Recorder{.check = problemWith, .start = startRecording};
}

}  // namespace morvo::host::record
