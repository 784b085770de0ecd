#include "machine/dos_environment.hpp"

namespace morvo::machine {

DosEnvironment DosEnvironment::fromHost(char** host_environment,
                                        const std::string& default_blaster) {
  std::vector<std::string> entries;
  bool has_blaster = false;
  for (char** e = host_environment; e && *e; ++e) {
    std::string entry(*e);
    if (entry.rfind("BLASTER=", 0) == 0) has_blaster = true;
    entries.push_back(std::move(entry));
  }
  if (!has_blaster && !default_blaster.empty()) entries.push_back("BLASTER=" + default_blaster);
  return DosEnvironment(std::move(entries));
}

std::optional<std::string> DosEnvironment::value(const std::string& name) const {
  for (const std::string& entry : entries_) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (entry.compare(0, eq, name) == 0 && eq == name.size()) return entry.substr(eq + 1);
  }
  return std::nullopt;
}

}  // namespace morvo::machine
