#include "host/cli/out_of_resources.hpp"

#include <cstdio>
#include <new>
#include <system_error>

#include "host/cli/exit_status.hpp"

namespace morvo::host {

namespace {

// What a thread or a buffer that cannot be had reports.
bool isExhaustion(const std::error_code& code) {
  return code == std::errc::resource_unavailable_try_again || code == std::errc::not_enough_memory;
}

// Written with no allocation of its own: there may be no memory left.
int reportExhaustion(const char* what) {
  std::fprintf(stderr, "morvo: %s; the outputs are finished as far as they could be\n", what);
  return kOutOfResourcesExitCode;
}

}  // namespace

int exitWhenOutOfResources(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return reportExhaustion("out of memory");
  } catch (const std::system_error& error) {
    if (!isExhaustion(error.code())) throw;
    return reportExhaustion(error.code() == std::errc::not_enough_memory
                                ? "out of memory"
                                : "out of threads (or memory for them)");
  }
}

}  // namespace morvo::host
