// Any page address's query, parameters split at '&' and name from value at
// the first '=', as the page's script hands them over: the page's options
// come out of the native parser or are refused with a message of one line,
// and no parameter reaches an option the page does not take (no file,
// capture or recording), without a sanitizer report.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/one_line.hpp"
#include "host/cli/options.hpp"
#include "host/web/query_arguments.hpp"

namespace {

// More parameters take the same paths, only slower.
constexpr std::size_t kMostParameters = 32;

morvo::host::QueryParameters parametersIn(const uint8_t* data, size_t size) {
  morvo::host::QueryParameters query;
  if (size == 0) return query;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (query.size() < kMostParameters) {
    const std::size_t end = text.find('&', begin);
    const std::string pair = text.substr(begin, end == std::string::npos ? end : end - begin);
    const std::size_t equals = pair.find('=');
    query.emplace_back(pair.substr(0, equals),
                       equals == std::string::npos ? "" : pair.substr(equals + 1));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return query;
}

std::size_t countNamed(const morvo::host::QueryParameters& query, const std::string& name) {
  std::size_t count = 0;
  for (const auto& parameter : query) {
    if (parameter.first == name) ++count;
  }
  return count;
}

bool named(const morvo::host::QueryParameters& query, const std::string& name) {
  return countNamed(query, name) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const morvo::host::QueryParameters query = parametersIn(data, size);
  std::string error;
  const auto arguments = morvo::host::queryArguments(query, error);
  if (!arguments) {
    if (!morvo::fuzz::oneLine(error)) abort();
    return 0;
  }
  // The run file's address is the page script's to fetch: it stands for no
  // argument.
  if (arguments->size() != query.size() - countNamed(query, morvo::host::kReplayFileParameter)) {
    abort();
  }
  const auto options = morvo::host::parseOptions(*arguments, error);
  if (!options) {
    if (!morvo::fuzz::oneLine(error)) abort();
    return 0;
  }
  if (options->headless != named(query, "free") ||
      (options->trace_file == morvo::host::kPageTraceDevice) != named(query, "trace") ||
      (!options->trace_file.empty() && options->trace_file != morvo::host::kPageTraceDevice) ||
      !options->capture_dir.empty() || !options->stdin_file.empty() || !options->dir.empty() ||
      !options->record.file.empty() || options->fullscreen || options->help || options->version) {
    abort();
  }
  return 0;
}
