#include "host/session/run_settings.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "machine/dos_environment.hpp"

namespace morvo::host {

namespace {

constexpr const char* kBlaster = "BLASTER";
// A run file is small: a long session's keys take a few kilobytes.
constexpr std::streamsize kLargestRunFile = 16 * 1024 * 1024;

machine::HostQuit::Cause quitCauseOf(RunEndCause cause) {
  using Cause = machine::HostQuit::Cause;
  switch (cause) {
    case RunEndCause::windowClosed:
      return Cause::windowClosed;
    case RunEndCause::quitKey:
      return Cause::quitKey;
    case RunEndCause::signal:
      return Cause::signal;
    case RunEndCause::displayLost:
      return Cause::displayLost;
    case RunEndCause::program:
    case RunEndCause::until:
      break;
  }
  return Cause::until;
}

RunEndCause runEndOf(machine::HostQuit::Cause cause) {
  using Cause = machine::HostQuit::Cause;
  switch (cause) {
    case Cause::windowClosed:
      return RunEndCause::windowClosed;
    case Cause::quitKey:
      return RunEndCause::quitKey;
    case Cause::signal:
      return RunEndCause::signal;
    case Cause::displayLost:
      return RunEndCause::displayLost;
    case Cause::until:
      break;
  }
  return RunEndCause::until;
}

std::optional<std::string> blasterOf(const std::vector<std::string>& environment) {
  const std::string prefix = std::string(kBlaster) + "=";
  for (const std::string& entry : environment) {
    if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

const char* optionSetByRunFile(const HostOptions& options) {
  const HostOptions defaults;
  return !options.keys.empty()                 ? "--keys"
         : options.start_seconds               ? "--start-time"
         : options.speed != defaults.speed     ? "--speed"
         : options.sb_port != defaults.sb_port ? "--sb-port"
         : options.sb_dma != defaults.sb_dma   ? "--sb-dma"
         : !options.sound_card                 ? "--no-sb"
                                               : nullptr;
}

std::optional<RunFile> loadRunFile(const HostOptions& options, std::string& error) {
  if (const char* shaped = optionSetByRunFile(options)) {
    error = std::string(shaped) + " cannot be used with a run file, which sets it";
    return std::nullopt;
  }
  std::ifstream in(options.replay_file, std::ios::binary);
  if (!in) {
    error = "cannot read " + options.replay_file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (text.tellp() > kLargestRunFile) {
    error = options.replay_file + ": not a run file: too large";
    return std::nullopt;
  }
  auto run = readRunFile(text.str(), error);
  if (!run) error = options.replay_file + ": " + error;
  return run;
}

SessionSettings sessionSettings(const HostOptions& options, machine::MachineConfig config,
                                const std::optional<RunFile>& replay) {
  SessionSettings settings;
  settings.view_from_ns = options.seek_ns;
  if (options.until_ns) settings.end_at_ns = *options.until_ns;
  if (replay) {
    config.start_seconds = replay->start_seconds;
    config.speed = replay->speed;
    config.sound_card = replay->sound_card;
    config.sb_port = static_cast<uint16_t>(replay->sb_port);
    config.sb_dma = replay->sb_dma;
    config.keys = replay->keys;
    std::erase_if(config.environment, [](const std::string& entry) {
      return entry.rfind(std::string(kBlaster) + "=", 0) == 0;
    });
    if (replay->blaster)
      config.environment.push_back(std::string(kBlaster) + "=" + *replay->blaster);
    settings.person_at_keyboard = replay->person;
    settings.person_until_ns = replay->end_ns;
    if (replay->end_cause != RunEndCause::program && replay->end_ns < settings.end_at_ns) {
      settings.end_at_ns = replay->end_ns;
      settings.end_cause = quitCauseOf(replay->end_cause);
    }
  }
  settings.machine = std::move(config);
  return settings;
}

RunFile runFileOf(const Session& session) {
  const machine::MachineConfig& config = session.settings().machine;
  RunFile run{.start_seconds = config.start_seconds,
              .speed = config.speed,
              .sound_card = config.sound_card,
              .sb_port = config.sb_port,
              .sb_dma = config.sb_dma,
              .blaster = blasterOf(config.environment),
              .person = session.settings().person_at_keyboard,
              .keys = config.keys,
              .end_ns = session.now(),
              .end_cause = RunEndCause::program};
  for (const auto& typed : session.inputLog().entries()) run.keys.push_back(typed);
  std::stable_sort(run.keys.begin(), run.keys.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
  if (const auto cause = session.stopCause()) {
    run.end_cause = runEndOf(*cause);
    run.end_ns = session.stoppedAt();
  }
  return run;
}

bool saveRunFile(const RunFile& run, const std::string& path, std::string& error) {
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  const std::string text = writeRunFile(run);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(written ? errno : write_errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace morvo::host
