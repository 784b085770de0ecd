#include "host/cli/options.hpp"

#include <CLI/CLI.hpp>

#include <cctype>
#include <memory>

#include "app/intro_sequence.hpp"
#include "gif/gif_state.hpp"
#include "host/cli/option_table.hpp"

namespace morvo::host {

namespace {

// A value no option can use: the whole message.
struct OptionValueError {
  std::string message;
};

std::string rules() {
  return std::string("Without --dir, the data files (") + app::kSoundFile + ", " +
         gif::kPictureFileName +
         ") are read from the first\n"
         "of: the current directory, if it holds either of them (an empty file\n"
         "counts as none); the shipped data directory (the source tree's assets/\n"
         "for a binary in its build tree, PREFIX/share/morvo for PREFIX/bin/morvo),\n"
         "if it holds either; else the current directory. A directory other than\n"
         "the current one is named on standard error.\n"
         "\n"
         "The window opens at the largest N x 640x480, N whole, that fits the usable\n"
         "desktop with its frame, or at the largest 4:3 size that fits when 640x480\n"
         "does not. A --scale larger than fits is reduced to what fits.\n"
         "\n"
         "A value that looks like an option (-x, --x) is written --name=VALUE,\n"
         "e.g. --capture=--odd; alone it is taken for the next option.";
}

// The app that parses into `options`; its help is the option list.
std::unique_ptr<CLI::App> buildApp(HostOptions& options) {
  auto app = std::make_unique<CLI::App>("", "morvo");
  app->set_help_flag();
  app->allow_extras();
  app->footer(rules());
  app->get_formatter()->column_width(32);
  for (const Option& option : optionTable()) {
    std::string description = option.meaning.text();
    if (!option.default_value.text().empty())
      description += " (default: " + option.default_value.text() + ")";
    const std::string name = option.longName();
    if (!option.argument) {
      app->add_flag_callback(
             option.names, [&options, &option] { option.set(options, ""); }, description)
          ->disable_flag_override()
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
      continue;
    }
    // Every value is checked, in the order given; the last one stands.
    app->add_option(option.names)
        ->description(description)
        ->option_text(option.argument)
        ->each([&options, &option, name](const std::string& value) {
          const std::string expected = option.set(options, value);
          if (!expected.empty()) {
            throw OptionValueError{name + " " + shown(value) + ": " + expected};
          }
        })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  return app;
}

// An option that does something only beside another one (or without one)
// is refused without it, so that it never does nothing in silence.
struct Need {
  const char* option;
  const char* needs;  // the rest of the message
  bool (*met)(const HostOptions& options);
};

bool recording(const HostOptions& o) {
  return !o.record.file.empty();
}

bool windowed(const HostOptions& o) {
  return !o.headless;
}

constexpr Need kNeeds[] = {
    {"--record-fps", "needs --record", recording},
    {"--record-size", "needs --record", recording},
    {"--record-tail", "needs --record", recording},
    {"--fullscreen", "is for the window and cannot be used with --headless", windowed},
    {"--scale", "is for the window and cannot be used with --headless", windowed},
};

}  // namespace

std::optional<HostOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
  error = valueLeftOut(args);
  if (!error.empty()) return std::nullopt;
  HostOptions options;
  const auto app = buildApp(options);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app->parse(reversed);
  } catch (const OptionValueError& e) {
    error = e.message;
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& e) {
    // A flag given a value, or an option whose value is missing at the end
    // of the command line.
    const Option* option = optionNamedIn(e.what());
    if (!option) {
      error = e.what();
    } else if (option->argument) {
      error = "option " + option->longName() + " needs " + option->argument;
    } else {
      error = "option " + option->longName() + " takes no value";
    }
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return std::nullopt;
  }
  if (const std::vector<std::string> extras = app->remaining(); !extras.empty()) {
    error = unknownOption(extras.front());
    return std::nullopt;
  }
  for (const Need& need : kNeeds) {
    if (app->count(need.option) > 0 && !need.met(options)) {
      error = std::string(need.option) + " " + need.needs;
      return std::nullopt;
    }
  }
  return options;
}

std::string windowKeysText() {
  return "\nWindow keys (never typed on the emulated keyboard):\n"
         "  Alt+Pause      pause or resume; emulated time stops\n"
         "  Alt+Right      while paused: one display refresh further\n"
         "  Alt+Left       5 s back (the run is computed again from power-on)\n"
         "  Alt+Right      while running: 5 s forward\n"
         "  Alt+Home       run again from the start\n"
         "  Ctrl+F8        mute or unmute (the emulated card and the outputs go on)\n"
         "  Ctrl+F9        quit at once (the trace ends with \"quit\")\n"
         "  Alt+Enter      full screen on or off\n"
         "  Ctrl+F5        save a screenshot\n"
         "  Close button   quit at once\n"
         "Escape ends the run during the melt; an Escape typed earlier waits in the\n"
         "keyboard buffer and ends the run at the melt's first step, skipping the\n"
         "credits. After the credits any key ends the run.\n";
}

std::string helpText() {
  HostOptions options;
  return buildApp(options)->help() + windowKeysText();
}

}  // namespace morvo::host
