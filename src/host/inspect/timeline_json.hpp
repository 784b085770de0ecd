#pragma once

#include <string>

#include "host/inspect/timeline.hpp"

namespace morvo::host {

// The timeline's outline as JSON, the same for a run read live and read
// back from its trace:
//   {"stages":[{"name":"text","start":0.000000,"end":9.223111},...],
//    "decoding":{"start":S,"end":S},
//    "counts":{"prints":N,"sound_blocks":N,"melt_blocks":N,"ticks":N,"keys":N},
//    "end":{"t":S,"reason":"normal"},
//    "message":"..."}
// Times are emulated seconds; an end not reached yet, a decoding, end or
// message that the run did not have are null.
std::string timelineJson(const Timeline& timeline);

}  // namespace morvo::host
