#include "host/record/record_module.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/record/media_decoders.hpp"
#include "host/record/record_format.hpp"
#include "host/record/video_pipeline.hpp"

struct MorvoVideoFile {
  std::unique_ptr<morvo::host::record::VideoPipeline> writer;
  std::string error;  // what video_error gave last
};

namespace {

using morvo::host::record::VideoPipeline;

void tell(const std::string& message, char* error, size_t error_size) {
  if (!error || error_size == 0) return;
  const size_t length = std::min(message.size(), error_size - 1);
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

int videoCheck(const char* file, char* error, size_t error_size) {
  try {
    std::string problem;
    const auto format = morvo::host::record::recordFormatFor(file, problem);
    if (!format) {
      tell(problem, error, error_size);
      return 0;
    }
    problem = morvo::host::record::unwritablePathReason(file, *format);
    tell(problem, error, error_size);
    return problem.empty() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    tell("out of memory", error, error_size);
    return 0;
  }
}

MorvoVideoFile* videoOpen(const char* file, const char* path, int width, int height, int fps,
                          char* error, size_t error_size) {
  try {
    std::string problem;
    const auto format = morvo::host::record::recordFormatFor(file, problem);
    if (!format) {
      tell(problem, error, error_size);
      return nullptr;
    }
    // The libraries' own chatter would bury the program's lines; their
    // errors still show.
    av_log_set_level(AV_LOG_ERROR);
    auto writer = VideoPipeline::create(path, *format, {width, height, fps},
                                        morvo::host::record::Threading::forThisMachine(), problem);
    if (!writer) {
      tell(problem, error, error_size);
      return nullptr;
    }
    return new MorvoVideoFile{std::move(writer), {}};
  } catch (const std::bad_alloc&) {
    tell("out of memory", error, error_size);
    return nullptr;
  }
}

// Runs `call` on the writer; a failure to allocate is a failure of the call.
template <typename Call>
int guarded(MorvoVideoFile* video, Call call) {
  try {
    return call(*video->writer) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    video->writer->failWith("out of memory");
    return 0;
  }
}

int videoOpenFile(MorvoVideoFile* video) {
  return guarded(video, [](VideoPipeline& w) { return w.openFile(); });
}

int videoStartAudio(MorvoVideoFile* video, uint32_t rate_hz, int channels) {
  return guarded(video, [&](VideoPipeline& w) { return w.startAudio(rate_hz, channels); });
}

int videoAddFrame(MorvoVideoFile* video, const uint8_t* rgb, int width, int height, int same) {
  const std::size_t size = rgb && width > 0 && height > 0 ? static_cast<std::size_t>(width) *
                                                                static_cast<std::size_t>(height) * 3
                                                          : 0;
  return guarded(video, [&](VideoPipeline& w) {
    return w.addVideoFrame(rgb, size, width, height, same != 0);
  });
}

int videoAddAudio(MorvoVideoFile* video, const uint8_t* bytes, size_t count) {
  return guarded(video, [&](VideoPipeline& w) { return w.addAudio(bytes, count); });
}

int videoFinish(MorvoVideoFile* video) {
  return guarded(video, [](VideoPipeline& w) { return w.finish(); });
}

const char* videoError(MorvoVideoFile* video) {
  video->error = video->writer->error();
  return video->error.c_str();
}

void videoClose(MorvoVideoFile* video) {
  delete video;
}

// A copy of `values` in a buffer of malloc's, for free_buffer; null when
// there are none or no memory for them.
template <typename T>
T* mallocCopy(const std::vector<T>& values) {
  if (values.empty()) return nullptr;
  auto* copy = static_cast<T*>(std::malloc(values.size() * sizeof(T)));
  if (copy) std::memcpy(copy, values.data(), values.size() * sizeof(T));
  return copy;
}

int decodePicture(const char* path, MorvoPictureBuffer* picture, char* error, size_t error_size) {
  try {
    std::string problem;
    const auto image = morvo::host::record::decodePicture(path, problem);
    if (!image) {
      tell(problem, error, error_size);
      return 0;
    }
    *picture = {image->width, image->height, mallocCopy(image->rgba)};
    if (!picture->rgba && !image->rgba.empty()) throw std::bad_alloc();
    return 1;
  } catch (const std::bad_alloc&) {
    tell("out of memory", error, error_size);
    return 0;
  }
}

int decodeSound(const char* path, int rate_hz, int channels, MorvoSoundBuffer* sound, char* error,
                size_t error_size) {
  try {
    std::string problem;
    const auto pcm = morvo::host::record::decodeSound(path, rate_hz, channels, problem);
    if (!pcm) {
      tell(problem, error, error_size);
      return 0;
    }
    *sound = {pcm->rate_hz, pcm->channels, mallocCopy(pcm->samples), pcm->samples.size()};
    if (!sound->samples && !pcm->samples.empty()) throw std::bad_alloc();
    return 1;
  } catch (const std::bad_alloc&) {
    tell("out of memory", error, error_size);
    return 0;
  }
}

void freeBuffer(void* buffer) {
  std::free(buffer);
}

constexpr MorvoRecordModule kModule = {
    .abi = MORVO_RECORD_MODULE_ABI,
    .size = sizeof(MorvoRecordModule),
    .video_check = videoCheck,
    .video_open = videoOpen,
    .video_open_file = videoOpenFile,
    .video_start_audio = videoStartAudio,
    .video_add_frame = videoAddFrame,
    .video_add_audio = videoAddAudio,
    .video_finish = videoFinish,
    .video_error = videoError,
    .video_close = videoClose,
    .decode_picture = decodePicture,
    .decode_sound = decodeSound,
    .free_buffer = freeBuffer,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const MorvoRecordModule* morvo_record_module() {
  return &kModule;
}
