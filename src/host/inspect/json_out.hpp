#pragma once

#include <cstdint>
#include <string>

#include "machine/emulated_time.hpp"

namespace morvo::host {

// JSON written piece by piece into one string, a comma put before each
// member or item that follows another. Each piece is one call, so that the
// views' many fields cost little code each (the page carries them).
class JsonOut {
 public:
  // Opens an object or array, as a member `name` when one is given.
  JsonOut& open(char bracket, const char* name = nullptr);
  JsonOut& close(char bracket);
  // The name of the member whose value comes next.
  JsonOut& name(const char* name);
  JsonOut& number(uint64_t value);
  JsonOut& integer(int64_t value);
  JsonOut& boolean(bool value);
  // Emulated seconds as the trace writes its times.
  JsonOut& seconds(machine::Nanoseconds t);
  // A byte string, escaped as the trace escapes its texts.
  JsonOut& string(const std::string& text);
  // Text that is JSON already.
  JsonOut& json(const std::string& text);
  JsonOut& null();

  std::string take() { return std::move(text_); }

 private:
  void item();
  std::string text_;
};

}  // namespace morvo::host
