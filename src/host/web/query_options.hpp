#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.hpp"

namespace morvo::host {

// Parses the arguments that a page's query parameters stand for
// (queryArguments): each one "--name" or "--name=value". It reads the same
// option table as the command line's parser and gives the same options or
// the same message for them, without that parser's weight in the page.
std::optional<HostOptions> parseQueryOptions(const std::vector<std::string>& args,
                                             std::string& error);

}  // namespace morvo::host
