#include "platform/trace.hpp"

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::platform {

void traceBlock(int step, int x, int y, float clock1, float clock2) {
  pc().trace().block(pc().now(), step, x, y, clock1, clock2);
}

}  // namespace morvo::platform
