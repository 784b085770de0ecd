// A loaded library with thread-local data of its own: the C library makes
// each thread's block for it at the thread's first use, with malloc.
thread_local char block[16];

extern "C" char* touchBlock() {
  block[0] = 1;
  return block;
}
