#include "host/cli/machine_setup.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/cli/data_directory.hpp"
#include "host/cli/path_checks.hpp"
#include "machine/dos_environment.hpp"

namespace morvo::host {

namespace {

double hostTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

// Everything but the current directory.
machine::MachineConfig configWithout(const HostOptions& options, char** environment) {
  machine::MachineConfig config;
  config.speed = options.speed;
  config.start_seconds = options.start_seconds ? *options.start_seconds : hostTimeOfDay();
  config.environment =
      machine::DosEnvironment::fromHost(environment, defaultBlaster(options)).entries();
  config.sound_card = options.sound_card;
  config.sb_port = static_cast<uint16_t>(options.sb_port);
  config.sb_dma = options.sb_dma;
  config.keys = options.keys;
  return config;
}

}  // namespace

std::string defaultBlaster(const HostOptions& options) {
  if (!options.sound_card) return "";
  char text[32];
  std::snprintf(text, sizeof text, "A%X I7 D%d H5 T6", options.sb_port, options.sb_dma);
  return text;
}

std::optional<machine::MachineConfig> machineConfig(const HostOptions& options, char** environment,
                                                    std::string& error) {
  machine::MachineConfig config = configWithout(options, environment);
  std::error_code ec;
  if (options.dir.empty()) {
    const std::filesystem::path current = std::filesystem::current_path(ec);
    config.current_directory = findDataDirectory(dataSearchForThisBinary(current));
    if (config.current_directory != current) {
      std::fprintf(stderr, "morvo: no data files here; reading them from %s\n",
                   config.current_directory.c_str());
    }
  } else {
    config.current_directory = options.dir;
  }
  if (const std::string reason = whyUnreadableDirectory(config.current_directory);
      !reason.empty()) {
    error = "--dir: cannot read " + config.current_directory.string() + ": " + reason;
    return std::nullopt;
  }
  return config;
}

machine::MachineConfig machineConfig(const HostOptions& options, char** environment,
                                     std::shared_ptr<machine::MemoryDirectory> files) {
  machine::MachineConfig config = configWithout(options, environment);
  config.memory_directory = std::move(files);
  return config;
}

}  // namespace morvo::host
