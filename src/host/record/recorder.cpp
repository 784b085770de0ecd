#include "host/record/recorder.hpp"

#include "host/record/record_library.hpp"
#include "host/record/recording_sink.hpp"
#include "host/record/recording_target.hpp"
#include "host/record/video_file.hpp"

namespace morvo::host::record {

namespace {

struct OpenRecording : RecordingFile {
  std::unique_ptr<VideoFile> video;
  std::unique_ptr<RecordingTarget> target;
};

std::string problemWith(const RecordSettings& settings) {
  std::string error;
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return error;
  char reason[512] = {};
  if (module->video_check(settings.file.c_str(), reason, sizeof reason) == 0) return reason;
  return "";
}

std::unique_ptr<RecordingFile> openRecording(const RecordSettings& settings, std::string& error) {
  const MorvoRecordModule* module = recordModule(error);
  if (!module) return nullptr;
  auto opened = std::make_unique<OpenRecording>();
  // The encoder first: a setting it refuses leaves no file behind.
  opened->video = VideoFile::open(*module, settings.file,
                                  RecordingTarget::writingPathFor(settings.file).string(),
                                  settings.width, settings.height, settings.fps, error);
  if (!opened->video) return nullptr;
  opened->target = RecordingTarget::claim(settings.file, error);
  if (!opened->target) return nullptr;
  if (!opened->video->openFile()) {
    error = opened->video->error();
    return nullptr;
  }
  return opened;
}

std::unique_ptr<RecordingFrontend> attachRecording(std::unique_ptr<RecordingFile> file,
                                                   const RecordRun& run, machine::Frontend& inner) {
  auto& opened = static_cast<OpenRecording&>(*file);
  return std::make_unique<RecordingSink>(std::move(opened.video), std::move(opened.target), run,
                                         inner);
}

}  // namespace

Recorder videoFileRecorder() {
  return Recorder{.check = problemWith, .open = openRecording, .attach = attachRecording};
}

}  // namespace morvo::host::record
