// The options every program of the sanitizer build starts with, whatever
// environment a test gives it.
//
// The address sanitizer's runtime guesses the bounds of a thread's block
// for a loaded library's thread-local data from the 16 bytes before it
// whenever the block happens to start 16 bytes past a page boundary, a
// layout the C library no longer has; the leak check at exit then scans
// from those bytes and ends the run with "Tracer caught signal 11", one run
// in a few hundred. The C library allocates those blocks with malloc, so
// the leak check reaches them and what they point to through the heap
// without the guess.
#include <sanitizer/asan_interface.h>

extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
