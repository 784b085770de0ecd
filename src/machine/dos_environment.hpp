#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvo::machine {

// The DOS environment block: NAME=value entries in order.
class DosEnvironment {
 public:
  DosEnvironment() = default;
  explicit DosEnvironment(std::vector<std::string> entries) : entries_(std::move(entries)) {}

  // The host's environment (`envp`-style, null-terminated), with a BLASTER
  // entry describing the emulated card added when the host has none, as a
  // DOS start-up file would. A host BLASTER, even an empty one, is kept.
  static DosEnvironment fromHost(char** host_environment, const std::string& default_blaster);

  const std::vector<std::string>& entries() const { return entries_; }
  // The value of the first entry whose name is exactly `name`.
  std::optional<std::string> value(const std::string& name) const;

 private:
  std::vector<std::string> entries_;
};

}  // namespace morvo::machine
