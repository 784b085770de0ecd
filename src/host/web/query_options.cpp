#include "host/web/query_options.hpp"

#include <map>

#include "host/cli/option_table.hpp"

namespace morvo::host {

namespace {

const Option* optionCalled(const std::string& name) {
  for (const Option& option : optionTable()) {
    if (option.longName() == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<HostOptions> parseQueryOptions(const std::vector<std::string>& args,
                                             std::string& error) {
  error = valueLeftOut(args);
  if (!error.empty()) return std::nullopt;
  // What the arguments give each option, in their order; the options then
  // take their values in the table's order, as the command line's do.
  std::map<const Option*, std::vector<std::string>> given;
  std::string unknown;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    const Option* option = optionCalled(arg.substr(0, equals));
    if (!option || arg.rfind("--", 0) != 0) {
      if (unknown.empty()) unknown = arg;
      continue;
    }
    const bool has_value = equals != std::string::npos;
    // An option without its value takes the next argument as it, whatever
    // that looks like.
    if (option->argument && !has_value && i + 1 < args.size()) {
      given[option].push_back(args[++i]);
      continue;
    }
    if (option->argument && (!has_value || equals + 1 == arg.size())) {
      error = "option " + option->longName() + " needs " + option->argument;
      return std::nullopt;
    }
    if (!option->argument && has_value) {
      error = "option " + option->longName() + " takes no value";
      return std::nullopt;
    }
    given[option].push_back(has_value ? arg.substr(equals + 1) : "");
  }
  HostOptions options;
  for (const Option& option : optionTable()) {
    const auto values = given.find(&option);
    if (values == given.end()) continue;
    for (const std::string& value : values->second) {
      const std::string expected = option.set(options, value);
      if (!expected.empty()) {
        error = option.longName() + " " + shown(value) + ": " + expected;
        return std::nullopt;
      }
    }
  }
  if (!unknown.empty()) {
    error = unknownOption(unknown);
    return std::nullopt;
  }
  return options;
}

}  // namespace morvo::host
