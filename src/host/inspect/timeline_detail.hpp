#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/inspect/sound_envelope.hpp"
#include "host/inspect/timeline.hpp"
#include "machine/keyboard.hpp"

namespace morvo::host {

// Where a view's copy of a timeline's lists ends: it asks only for what
// came after.
struct DetailFrom {
  std::size_t prints = 0;
  std::size_t sound_blocks = 0;
  std::size_t melt_blocks = 0;
  std::size_t keys = 0;
  std::size_t sound_pairs = 0;
};

// What a view draws of a timeline, as JSON: the outline (timelineJson) and
// the lists from `from` on:
//   {"run":N,"outline":{...},"last_t":S,
//    "prints":[[t,row,col,colour,"text"],...],
//    "sound_blocks":[[t,channel,address,length,dsp_length,rate_hz,stereo],...],
//    "melt_blocks":[[t,step,x,y],...],
//    "keys":[[t,[code,...]],...],
//    "typed":[[t,character,scan_code],...],           (all of them)
//    "sound":{"bucket":N,"stretches":[[start,rate_hz,first_pair,frames],...],
//             "pairs":[low,high,...]}}                 (pairs from `from`)
// `run` tells one run from another; `typed` and `sound` are empty for a
// run known only from its trace.
std::string timelineDetailJson(int run, const Timeline& timeline, const DetailFrom& from,
                               const std::vector<machine::KeySchedule::Entry>& typed,
                               const SoundEnvelope* sound);

}  // namespace morvo::host
