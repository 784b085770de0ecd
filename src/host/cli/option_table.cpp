#include "host/cli/option_table.hpp"
#include "host/cli/printable_text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/cli/key_script.hpp"
#include "host/live/window_fit.hpp"
#include "machine/board_ports.hpp"
#include "machine/sound_blaster.hpp"

namespace morvo::host {

namespace {

// BLASTER names a port with at most three hexadecimal digits.
constexpr long kLastCardPort = 0x1000 - machine::SoundBlaster::kPortSpan;
constexpr int kLastDmaChannel = 3;
// Slower than a tenth, one port access would outlast the card's fastest
// sample period, and a block could end before the program looks for its end.
constexpr double kSlowestSpeed = 0.1;
constexpr double kFastestSpeed = 1000;
constexpr int kMostFramesASecond = 240;
constexpr long kSmallestFrameWidth = 320;
constexpr long kLargestFrameWidth = 7680;
constexpr long kLongestRun_s = 86400;
constexpr double kLongestRecordTail_s = 60;

std::optional<long> parseInteger(const std::string& text, int base) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (const char c : text) {
    const auto digit = static_cast<unsigned char>(c);
    if (base == 10 ? !std::isdigit(digit) : !std::isxdigit(digit)) return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, base);
}

std::string hex3(long value) {
  char text[8];
  std::snprintf(text, sizeof text, "%03lX", value);
  return text;
}

long lastCardPortAt(long base) {
  return base + machine::SoundBlaster::kPortSpan - 1;
}

// The card's base ports whose 16 ports the PC's own devices leave free,
// e.g. "010, 022-071, ...".
std::string freeCardPorts() {
  std::string text;
  long run_start = -1;
  for (long base = 0; base <= kLastCardPort + 1; ++base) {
    const bool free = base <= kLastCardPort &&
                      !machine::boardPortsMeeting(static_cast<unsigned>(base),
                                                  static_cast<unsigned>(lastCardPortAt(base)));
    if (free && run_start < 0) run_start = base;
    if (!free && run_start >= 0) {
      if (!text.empty()) text += ", ";
      text += hex3(run_start);
      if (base - 1 > run_start) text += "-" + hex3(base - 1);
      run_start = -1;
    }
  }
  return text;
}

std::string setCardPort(HostOptions& o, const std::string& v) {
  const auto port = parseInteger(v, 16);
  if (!port || *port > kLastCardPort) {
    return "expected a hexadecimal port from 000 to " + hex3(kLastCardPort);
  }
  if (const machine::BoardPorts* used = machine::boardPortsMeeting(
          static_cast<unsigned>(*port), static_cast<unsigned>(lastCardPortAt(*port)))) {
    return "the card's ports " + hex3(*port) + "-" + hex3(lastCardPortAt(*port)) + " meet " +
           used->name + " at " + hex3(used->first) + "-" + hex3(used->last) +
           "; free ports: " + freeCardPorts();
  }
  o.sb_port = static_cast<int>(*port);
  return "";
}

std::string setSpeed(HostOptions& o, const std::string& v) {
  char* end = nullptr;
  const double speed = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !std::isfinite(speed) || speed < kSlowestSpeed ||
      speed > kFastestSpeed) {
    return "expected a number from 0.1 to 1000";
  }
  o.speed = speed;
  return "";
}

std::string setRecordTail(HostOptions& o, const std::string& v) {
  char* end = nullptr;
  const double seconds = std::strtod(v.c_str(), &end);
  if (v.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kLongestRecordTail_s) {
    return "expected a number of seconds from 0 to 60";
  }
  o.record.tail_s = seconds;
  return "";
}

std::string setWholeNumber(int& target, const std::string& v, int least, int most) {
  const auto value = parseInteger(v, 10);
  if (!value || *value < least || *value > most) {
    return "expected a whole number from " + std::to_string(least) + " to " + std::to_string(most);
  }
  target = static_cast<int>(*value);
  return "";
}

// Whole 4:3 or 16:9 frames with even sides, as 4:2:0 video needs them.
std::string setRecordSize(HostOptions& o, const std::string& v) {
  const std::size_t x = v.find('x');
  const auto width = parseInteger(v.substr(0, x), 10);
  const auto height = x == std::string::npos ? std::nullopt : parseInteger(v.substr(x + 1), 10);
  if (!width || !height || (*width * 3 != *height * 4 && *width * 9 != *height * 16) ||
      *width % 2 || *height % 2 || *width < kSmallestFrameWidth || *width > kLargestFrameWidth) {
    return "expected a 4:3 or 16:9 size with even sides, 320 to 7680 wide, e.g. 1280x960 or "
           "1920x1080";
  }
  o.record.width = static_cast<int>(*width);
  o.record.height = static_cast<int>(*height);
  return "";
}

// Emulated seconds: a decimal number, at most a day.
std::optional<machine::Nanoseconds> parseEmulatedTime(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.size() > 5 || fraction.size() > 9 ||
      (point != std::string::npos && fraction.empty())) {
    return std::nullopt;
  }
  const auto seconds = parseInteger(whole, 10);
  const auto part = fraction.empty() ? std::optional<long>(0) : parseInteger(fraction, 10);
  if (!seconds || !part || *seconds > kLongestRun_s) return std::nullopt;
  machine::Nanoseconds ns = *part;
  for (std::size_t digits = fraction.size(); digits < 9; ++digits) ns *= 10;
  return *seconds * machine::kNanosecondsPerSecond + ns;
}

constexpr const char* kEmulatedTimeExpected = "expected emulated seconds from 0 to 86400";

Setter setEmulatedTime(machine::Nanoseconds HostOptions::*field) {
  return [field](HostOptions& o, const std::string& v) -> std::string {
    const auto t = parseEmulatedTime(v);
    if (!t) return kEmulatedTimeExpected;
    o.*field = *t;
    return "";
  };
}

Setter setPath(std::string HostOptions::*field, const char* expected) {
  return [field, expected](HostOptions& o, const std::string& v) -> std::string {
    if (v.empty()) return expected;
    o.*field = v;
    return "";
  };
}

Setter setFlag(bool HostOptions::*field, bool value) {
  return [field, value](HostOptions& o, const std::string&) -> std::string {
    o.*field = value;
    return "";
  };
}

}  // namespace

const std::vector<Option>& optionTable() {
  static const std::vector<Option> kTable = {
      {"-h,--help", nullptr, "list the options and exit", "", setFlag(&HostOptions::help, true)},
      {"--version", nullptr, "print the version and exit", "",
       setFlag(&HostOptions::version, true)},
      {"--headless", nullptr, "no window, no audio device; emulated time runs free", "off",
       setFlag(&HostOptions::headless, true)},
      {"--capture", "DIR", "write DIR/frames/*.png and DIR/audio.wav", "none",
       setPath(&HostOptions::capture_dir, "expected a directory")},
      {"--trace", "FILE", "write the event trace (JSON Lines) to FILE (- for the standard output)",
       "none", setPath(&HostOptions::trace_file, "expected a file name")},
      {"--keys", "SCRIPT", "keys typed at emulated times, e.g. 7.5:x,30:Esc,41.2:Enter", "none",
       [](HostOptions& o, const std::string& v) -> std::string {
         std::string error;
         auto keys = parseKeyScript(v, error);
         if (!keys) return error;
         o.keys = std::move(*keys);
         return "";
       }},
      {"--stdin", "FILE", "redirect the presentation's standard input from FILE (- for this one)",
       "the console", setPath(&HostOptions::stdin_file, "expected a file name or -")},
      {"--start-time", "HH:MM:SS[.ff]", "time of day on the emulated clock at start",
       "the host's local time",
       [](HostOptions& o, const std::string& v) -> std::string {
         o.start_seconds = parseTimeOfDay(v);
         return o.start_seconds ? "" : "expected a time of day from 00:00:00 to 23:59:59.99";
       }},
      {"--speed", "F", "emulated machine speed, a factor on the default (0.1 to 1000)", "1",
       setSpeed},
      {"--sb-port", "HEX", "the emulated card's base port (free: " + freeCardPorts() + ")", "220",
       setCardPort},
      {"--sb-dma", "N", "the emulated card's 8-bit DMA channel (0 to 3)", "1",
       [](HostOptions& o, const std::string& v) {
         return setWholeNumber(o.sb_dma, v, 0, kLastDmaChannel);
       }},
      {"--no-sb", nullptr, "no sound card in the emulated PC", "a card",
       setFlag(&HostOptions::sound_card, false)},
      {"--dir", "DIR", "the current directory the presentation sees, with no search",
       "the search below", setPath(&HostOptions::dir, "expected a directory")},
      {"--fullscreen", nullptr, "start in full screen (window host)", "off",
       setFlag(&HostOptions::fullscreen, true)},
      {"--scale", "N",
       "window size N x 640x480, N from 1 to " + std::to_string(kLargestScale) + " (window host)",
       "the largest that fits",
       [](HostOptions& o, const std::string& v) {
         return setWholeNumber(o.scale, v, 1, kLargestScale);
       }},
      {"--record", "FILE", "write the run as a video (.mp4, .mkv or .webm)", "none",
       [](HostOptions& o, const std::string& v) -> std::string {
         if (v.empty()) return "expected a file name ending in .mp4, .mkv or .webm";
         o.record.file = v;
         return "";
       }},
      {"--record-fps", "N",
       "frames a second of the video (1 to " + std::to_string(kMostFramesASecond) +
           "; with --record)",
       "60",
       [](HostOptions& o, const std::string& v) {
         return setWholeNumber(o.record.fps, v, 1, kMostFramesASecond);
       }},
      {"--record-size", "WxH",
       "frame size of the video with even sides, 4:3 or 16:9 (the picture pillarboxed)", "1280x960",
       setRecordSize},
      {"--record-tail", "S",
       "seconds the video holds the last picture when the run ends at the end of its input "
       "(0 to 60)",
       "3", setRecordTail},
      {"--seek", "T",
       "start the view (window, capture, recording) at emulated second T; the run up to it is "
       "computed free",
       "0", setEmulatedTime(&HostOptions::seek_ns)},
      {"--until", "T", "end the run at the first display refresh at or after emulated second T",
       "the run's own end",
       [](HostOptions& o, const std::string& v) -> std::string {
         o.until_ns = parseEmulatedTime(v);
         return o.until_ns ? "" : kEmulatedTimeExpected;
       }},
      {"--save-run", "FILE",
       "after the run, write its run file: start time, the options that shape it, every key "
       "typed with its emulated time",
       "none", setPath(&HostOptions::save_run_file, "expected a file name")},
      {"--replay", "FILE", "run the run of a run file again, exactly", "none",
       setPath(&HostOptions::replay_file, "expected a file name")},
  };
  return kTable;
}

std::string Option::longName() const {
  const std::string all = names;
  return all.substr(all.rfind(',') + 1);
}

namespace {

// The number of single-character edits (a swap of neighbours among them)
// that turn `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string unknownOption(const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  const std::string* nearest = nullptr;
  std::size_t nearest_distance = 0;
  std::vector<std::string> names;
  for (const Option& option : optionTable()) names.push_back(option.longName());
  for (const std::string& known : names) {
    const std::size_t distance = editDistance(name, known);
    if (!nearest || distance < nearest_distance) {
      nearest = &known;
      nearest_distance = distance;
    }
  }
  // Two slips, or one in a short name, still read as the known option.
  if (nearest && nearest_distance <= std::min<std::size_t>(2, (nearest->size() - 2) / 3)) {
    return "unknown option: " + shown(arg) + " (did you mean " + *nearest + "?)";
  }
  return "unknown option: " + shown(arg) + " (see --help)";
}

// The option that CLI11 names at the start of a message about it, with or
// without its dashes.
const Option* optionNamedIn(const std::string& message) {
  const std::size_t start = message.find_first_not_of('-');
  const std::string text = start == std::string::npos ? "" : message.substr(start);
  for (const Option& option : optionTable()) {
    const std::string name = option.longName().substr(2);
    if (text.rfind(name + ":", 0) == 0 || text.rfind(name + " ", 0) == 0) return &option;
  }
  return nullptr;
}

std::string shown(const std::string& value) {
  const std::string text = printable(value);
  return text.empty() || text.find(' ') != std::string::npos ? "\"" + text + "\"" : text;
}

std::optional<double> parseTimeOfDay(const std::string& text) {
  // HH:MM:SS, then optionally . and one or two digits of hundredths. A field
  // that is not all digits reads as -1.
  auto digits = [&](std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const std::size_t colon = text.find(':');
  if ((colon != 1 && colon != 2) || text.size() < colon + 6 || text[colon + 3] != ':') {
    return std::nullopt;
  }
  const int hours = digits(0, colon);
  const int minutes = digits(colon + 1, 2);
  const int seconds = digits(colon + 4, 2);
  const std::size_t rest = colon + 6;
  int hundredths = 0;
  if (text.size() > rest) {
    const std::size_t count = text.size() - rest - 1;
    if (text[rest] != '.' || count < 1 || count > 2) return std::nullopt;
    hundredths = digits(rest + 1, count);
    if (count == 1 && hundredths >= 0) hundredths *= 10;
  }
  if (hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0 || hours > 23 || minutes > 59 ||
      seconds > 59) {
    return std::nullopt;
  }
  return hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0;
}

namespace {

// A value that looks like an option (a dash, then a letter or a dash) is
// taken for a forgotten value followed by the next option, unless it is
// written --name=VALUE. "-" alone is the standard input or output, and a
// negative number is a number.
bool looksLikeAnOption(const std::string& text) {
  return text.size() >= 2 && text[0] == '-' &&
         (text[1] == '-' || std::isalpha(static_cast<unsigned char>(text[1])));
}

std::string valueLikeAnOptionIn(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string& next = args[i + 1];
    if (args[i].rfind("--", 0) != 0 || !looksLikeAnOption(next)) continue;
    for (const Option& option : optionTable()) {
      if (!option.argument || option.longName() != args[i]) continue;
      return "option " + args[i] + " needs " + option.argument + ", and " + printable(next) +
             " looks like an option; write " + args[i] + "=" + printable(next) + " if it is the " +
             option.argument;
    }
  }
  return "";
}

}  // namespace

std::string valueLeftOut(const std::vector<std::string>& args) {
  // "--name=" gives the option an empty value; a parser would take the
  // next argument as its value instead.
  for (const std::string& arg : args) {
    if (arg.size() <= 3 || arg.rfind("--", 0) != 0 || arg.find('=') != arg.size() - 1) continue;
    const Option* option = optionNamedIn(arg.substr(2, arg.size() - 3) + " ");
    if (option && option->argument) {
      return "option " + option->longName() + " needs " + option->argument;
    }
  }
  return valueLikeAnOptionIn(args);
}

}  // namespace morvo::host
