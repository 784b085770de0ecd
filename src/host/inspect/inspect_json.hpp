#pragma once

#include <string>

#include "host/inspect/machine_look.hpp"
#include "machine/machine.hpp"
#include "machine/recent_port_accesses.hpp"

namespace morvo::host {

// The emulated PC's state now, from its devices' own views, as JSON:
//   {"t":S,"mode":"13h","cursor":{"row":R,"col":C},"text_colour":N,
//    "palette":[[r,g,b],... 256, each 0-63],"palette_written":[index,...],
//    "dma":[{"channel":0,"page":N,"address":N,"count":N,"base_address":N,
//            "base_count":N,"mode":N,"masked":B,"terminal_count":B,
//            "enabled":B},... 8],
//    "dsp":{"port":N,"dma":N,"irq":N,"activity":"idle","speaker":B,
//           "time_constant":N,"rate_hz":N,"bytes_left":N,"stereo":B,
//           "master_volume":N,"interrupt_pending":B} (null without a card),
//    "pic":{"mask":N,"request":N,"in_service":N},
//    "keyboard":{"slots":[[character,scan_code],... 16],"head":N,"tail":N,
//                "keys":N,"held_scan_code":N or null},
//    "ticks":N,"time_of_day":"HH:MM:SS.hh",
//    "last_accesses":[{"t":S,"dir":"out","port":N,"value":N,"count":N},...]}
// Numbers are plain numbers, times emulated seconds; `palette_written` lists
// the DAC entries written since the last display refresh, `last_accesses`
// are oldest first.
std::string inspectJson(const MachineLook& look, const machine::RecentPortAccesses& recent);
std::string inspectJson(const machine::Machine& machine, const machine::RecentPortAccesses& recent);

}  // namespace morvo::host
