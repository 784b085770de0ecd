#pragma once

// The recording module's one entry point, `morvo_record_module`, and the
// table of functions it returns. The module holds everything that needs
// FFmpeg's libraries, so that only a run that asks for them loads them; the
// table is plain C, so that the program and the module share no C++ object
// and neither depends on how the other lays out its classes.
//
// The table only grows: an entry, once there, keeps its place and meaning,
// and new ones go at its end. A program checks `size` before it calls an
// entry it knows and an older module may lack. `abi` changes only when an
// entry must change, and a program refuses a module whose `abi` is not its
// own.
//
// Entries that return int give 1 when they did what they say and 0 when
// they could not. No entry throws or keeps a pointer it was given once it
// has returned. Messages are written, NUL-terminated and cut to fit, into the caller's
// buffer.

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum { MORVO_RECORD_MODULE_ABI = 1 };

// A video file being written.
typedef struct MorvoVideoFile MorvoVideoFile;

// A buffer the module allocated and gave the caller: freed by free_buffer.
typedef struct MorvoPictureBuffer {
  int width;
  int height;
  uint8_t* rgba;  // width x height pixels, 4 bytes each, row by row
} MorvoPictureBuffer;

typedef struct MorvoSoundBuffer {
  int rate_hz;
  int channels;
  float* samples;  // interleaved, `count` in all
  size_t count;
} MorvoSoundBuffer;

typedef struct MorvoRecordModule {
  uint32_t abi;   // MORVO_RECORD_MODULE_ABI of the module
  uint32_t size;  // sizeof(MorvoRecordModule) as the module was built

  // 1 when `file` can be recorded: its extension names a format the
  // libraries at hand can write, and its directory can be written. Else 0,
  // with the reason in `error`; nothing is opened either way.
  int (*video_check)(const char* file, char* error, size_t error_size);
  // Sets up a video of width x height frames at `fps` (4:3, or 16:9 with
  // the picture pillarboxed) in the format `file` names, to be written at
  // `path`, and opens its encoder; the file itself is not made yet, so a
  // setting the encoder refuses leaves no file behind. Null, with the
  // reason in `error`, when it cannot.
  MorvoVideoFile* (*video_open)(const char* file, const char* path, int width, int height, int fps,
                                char* error, size_t error_size);
  // Opens the file at the path given to video_open (a FIFO waits here for
  // its reader), before any call below.
  int (*video_open_file)(MorvoVideoFile* video);
  // The sound's format, once the card has one: 8-bit unsigned PCM.
  int (*video_start_audio)(MorvoVideoFile* video, uint32_t rate_hz, int channels);
  // The next frame: the screen's picture of width x height RGB pixels, 3
  // bytes each, row by row (null, or a size of 0, for black), scaled to the
  // frame by whole pixels; or, when `same`, the frame before once more
  // (`rgb` is then not read). Returns before the picture is encoded.
  int (*video_add_frame)(MorvoVideoFile* video, const uint8_t* rgb, int width, int height,
                         int same);
  // PCM in the format given to video_start_audio, after what came before.
  int (*video_add_audio)(MorvoVideoFile* video, const uint8_t* bytes, size_t count);
  // Waits for every frame and sound given, drains the encoders and
  // completes the file.
  int (*video_finish)(MorvoVideoFile* video);
  // What went wrong, after a call returned 0; valid until the next call.
  const char* (*video_error)(MorvoVideoFile* video);
  // Closes the file, finished or not, and frees what it held.
  void (*video_close)(MorvoVideoFile* video);

  // The picture in the file at `path` as RGBA (see decodePicture in
  // host/record/media_decoders.hpp), into `picture`.
  int (*decode_picture)(const char* path, MorvoPictureBuffer* picture, char* error,
                        size_t error_size);
  // The sound in the file at `path` mixed to `channels` and resampled to
  // `rate_hz`, 0 keeping its own (see decodeSound), into `sound`.
  int (*decode_sound)(const char* path, int rate_hz, int channels, MorvoSoundBuffer* sound,
                      char* error, size_t error_size);
  // Frees a buffer that decode_picture or decode_sound filled.
  void (*free_buffer)(void* buffer);
} MorvoRecordModule;

// The table; the same one at every call, for the life of the process.
const MorvoRecordModule* morvo_record_module(void);

}  // extern "C"
