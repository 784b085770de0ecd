#pragma once

#include <cstdint>
#include <string>

namespace morvo::host {

// The file name of a captured frame: the emulated time in milliseconds as
// eight digits, "TTTTTTTT.png" for the first frame of a millisecond and
// "TTTTTTTTthenN.png" for its N-th later one, so that the names sort in
// time order both by their bytes ('t' after '.') and by a locale's
// collation, which passes over the '.' at first and so compares 't' with
// the 'p' of "png": listings and globs (ls, a shell, ffmpeg) take the
// frames in turn. A millisecond holds at most a refresh, the few mode
// changes and the end, so N stays one digit.
std::string frameFileName(int64_t ms, int later_in_ms);

}  // namespace morvo::host
