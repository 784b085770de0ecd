#include "platform/trace.hpp"

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

void traceBlock(int step, int x, int y, float clock1, float clock2) {
  pc().trace(
      machine::TraceEvent::Block{.step = step, .x = x, .y = y, .clock1 = clock1, .clock2 = clock2});
}

}  // namespace morvo::platform
