#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/options.hpp"

namespace morvo::host {

// The host's options, one table that both the command line's parser and
// the page's read, with the help that lists them.

// Sets the option from its value (empty for a flag); on a value it cannot
// use, returns what it expects instead.
using Setter = std::function<std::string(HostOptions&, const std::string& value)>;

// Text only --help says: what an option means, its default. The page has
// no --help: there it keeps nothing, and its module none of the text.
struct HelpText {
#ifdef __EMSCRIPTEN__
  HelpText(const char* /*text*/) {}
  HelpText(const std::string& /*text*/) {}
  std::string text() const {
    return {};
  }
#else
  HelpText(const char* text) : text_(text) {}
  HelpText(std::string text) : text_(std::move(text)) {}
  const std::string& text() const {
    return text_;
  }

 private:
  std::string text_;
#endif
};

struct Option {
  const char* names = nullptr;     // as CLI11 takes them, e.g. "-h,--help"
  const char* argument = nullptr;  // null for a flag
  HelpText meaning;
  HelpText default_value;
  Setter set;

  // The last of the names, the one messages use.
  std::string longName() const;
};

const std::vector<Option>& optionTable();

// The option that a parser's message names at its start, with or without
// its dashes; null when none.
const Option* optionNamedIn(const std::string& message);

// The message for an argument that is no option: the known option it
// reads as, if any.
std::string unknownOption(const std::string& arg);

// A value as a message quotes it.
std::string shown(const std::string& value);

// The message for an option whose value was left out ("--name=" with
// nothing after it, or a value that looks like the next option), which
// every parser refuses before it reads a value; empty when none is.
std::string valueLeftOut(const std::vector<std::string>& args);

}  // namespace morvo::host
