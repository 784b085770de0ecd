#include "host/record/recorder.hpp"

#include "host/record/record_library.hpp"
#include "host/record/recording_sink.hpp"
#include "host/record/video_file.hpp"

namespace morvo::host::record {

namespace {

std::string problemWith(const RecordSettings& settings) {
  std::string error;
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return error;
  char reason[512] = {};
  if (module->video_check(settings.file.c_str(), reason, sizeof reason) == 0) return reason;
  return "";
}

std::unique_ptr<RecordingFrontend> startRecording(const RecordRun& run, machine::Frontend& inner,
                                                  std::string& error) {
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return nullptr;
  auto file = VideoFile::open(*module, run.settings.file, run.settings.width, run.settings.height,
                              run.settings.fps, error);
  if (!file) return nullptr;
  return std::make_unique<RecordingSink>(std::move(file), run, inner);
}

}  // namespace

Recorder videoFileRecorder() {
  return Recorder{.check = problemWith, .start = startRecording};
}

}  // namespace morvo::host::record
