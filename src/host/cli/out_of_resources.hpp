#pragma once

#include <functional>

namespace morvo::host {

// Runs `run` and returns its exit status; when the host runs out of memory
// or threads on the way (std::bad_alloc, or a std::system_error that says
// so), the outputs have been finished by their destructors as far as they
// could be, one line says what ran out, and the status is
// kOutOfResourcesExitCode.
int exitWhenOutOfResources(const std::function<int()>& run);

}  // namespace morvo::host
