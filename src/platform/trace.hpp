#pragma once

namespace morvo::platform {

// A melt step moved the block at (x, y), after the two clock readings.
void traceBlock(int step, int x, int y, float clock1, float clock2);

}  // namespace morvo::platform
