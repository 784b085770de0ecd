#include "host/web/query_arguments.hpp"

#include <array>
#include <string_view>

#include "host/cli/printable_text.hpp"

namespace morvo::host {

namespace {

// The host options that make sense in a page, under their own names.
constexpr std::array<std::string_view, 7> kNativeOptions{"speed",  "start-time", "keys", "sb-port",
                                                         "sb-dma", "no-sb",      "until"};

// The page's names for native options that take a value.
std::optional<std::string> renamedOption(const std::string& name) {
  if (name == "t") return "seek";
  return std::nullopt;
}

// The argument that one of the page's own flags stands for.
std::optional<std::string> pageFlagArgument(const std::string& name) {
  if (name == "free") return "--headless";
  if (name == "trace") return std::string("--trace=") + kPageTraceDevice;
  return std::nullopt;
}

bool isNativeOption(const std::string& name) {
  for (const std::string_view option : kNativeOptions) {
    if (option == name) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> queryArguments(const QueryParameters& query,
                                                       std::string& error) {
  std::vector<std::string> arguments;
  for (const auto& [page_name, value] : query) {
    // The page's script fetches the run file; its address only has to be
    // there.
    if (page_name == kReplayFileParameter) {
      if (value.empty()) {
        error = std::string("parameter ") + kReplayFileParameter + " needs the run file's address";
        return std::nullopt;
      }
      continue;
    }
    const std::string name = renamedOption(page_name).value_or(page_name);
    if (isNativeOption(name) || name != page_name) {
      // A value is handed on even to a flag, whose parser then refuses it;
      // a missing one leaves the option without the value it may need.
      if (value.empty()) {
        arguments.push_back("--" + name);
      } else {
        arguments.push_back("--" + name + "=" + value);
      }
      continue;
    }
    const auto flag = pageFlagArgument(name);
    if (!flag) {
      error = "unknown parameter: " + printable(name) +
              " (the page takes speed, start-time, keys, sb-port, sb-dma, no-sb, free, trace, t, "
              "until, replay-file)";
      return std::nullopt;
    }
    if (!value.empty()) {
      error = "parameter " + printable(name) + " takes no value";
      return std::nullopt;
    }
    arguments.push_back(*flag);
  }
  return arguments;
}

}  // namespace morvo::host
