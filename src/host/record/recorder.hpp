#pragma once

#include "host/outputs/recording.hpp"

namespace morvo::host::record {

// The recorder that writes video files through FFmpeg's libraries.
Recorder videoFileRecorder();

}  // namespace morvo::host::record
