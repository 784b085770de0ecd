#include "host/options.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "host/key_script.hpp"

namespace morvo::host {

namespace {

using Setter = std::function<bool(HostOptions&, const std::string& value, std::string& error)>;

struct Option {
  const char* name = nullptr;
  const char* argument = nullptr;  // null for a flag
  const char* meaning = nullptr;
  const char* default_value = nullptr;
  Setter set;
};

std::optional<long> parseInteger(const std::string& text, int base) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, base);
  if (*end != '\0') return std::nullopt;
  return value;
}

const std::vector<Option>& optionTable() {
  static const std::vector<Option> table = {
      {"--headless", nullptr, "no window, no audio device; emulated time runs free", "off",
       [](HostOptions& o, const std::string&, std::string&) { return o.headless = true; }},
      {"--capture", "DIR", "write DIR/frames/*.png and DIR/audio.wav", "none",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.capture_dir = v;
         return !v.empty();
       }},
      {"--trace", "FILE", "write the event trace (JSON Lines) to FILE", "none",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.trace_file = v;
         return !v.empty();
       }},
      {"--keys", "SCRIPT", "keys typed at emulated times, e.g. 7.5:x,30:Esc,41.2:Enter", "none",
       [](HostOptions& o, const std::string& v, std::string& error) {
         auto keys = parseKeyScript(v, error);
         if (!keys) return false;
         o.keys = std::move(*keys);
         return true;
       }},
      {"--stdin", "FILE", "redirect the presentation's standard input from FILE (- for this one)",
       "the console",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.stdin_file = v;
         return !v.empty();
       }},
      {"--start-time", "HH:MM:SS[.ff]", "time of day on the emulated clock at start",
       "the host's local time",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.start_seconds = parseTimeOfDay(v);
         return o.start_seconds.has_value();
       }},
      {"--speed", "F", "emulated machine speed, a factor on the default (0.1 to 1000)", "1",
       [](HostOptions& o, const std::string& v, std::string&) {
         char* end = nullptr;
         o.speed = std::strtod(v.c_str(), &end);
         // Slower than a tenth, one port access would outlast the card's
         // fastest sample period, and a block could end before the program
         // looks for its end.
         return !v.empty() && *end == '\0' && std::isfinite(o.speed) && o.speed >= 0.1 &&
                o.speed <= 1000;
       }},
      {"--sb-port", "HEX", "the emulated card's base port (010 to FF0)", "220",
       [](HostOptions& o, const std::string& v, std::string&) {
         const auto port = parseInteger(v, 16);
         // BLASTER names a port with at most three hexadecimal digits.
         if (!port || *port < 0x010 || *port > 0xFF0) return false;
         o.sb_port = static_cast<int>(*port);
         return true;
       }},
      {"--sb-dma", "N", "the emulated card's 8-bit DMA channel (0-3)", "1",
       [](HostOptions& o, const std::string& v, std::string&) {
         const auto channel = parseInteger(v, 10);
         if (!channel || *channel < 0 || *channel > 3) return false;
         o.sb_dma = static_cast<int>(*channel);
         return true;
       }},
      {"--no-sb", nullptr, "no sound card in the emulated PC", "a card",
       [](HostOptions& o, const std::string&, std::string&) {
         o.sound_card = false;
         return true;
       }},
      {"--dir", "DIR", "the current directory the presentation sees", "the host's",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.dir = v;
         return !v.empty();
       }},
      {"--fullscreen", nullptr, "start in full screen (window host)", "off",
       [](HostOptions& o, const std::string&, std::string&) { return o.fullscreen = true; }},
      {"--scale", "N", "window size as N x 320x240 (window host)", "3 (960x720)",
       [](HostOptions& o, const std::string& v, std::string&) {
         const auto scale = parseInteger(v, 10);
         if (!scale || *scale < 1 || *scale > 16) return false;
         o.scale = static_cast<int>(*scale);
         return true;
       }},
      {"--record", "FILE", "write the run as a video (.mp4, .mkv or .webm)", "none",
       [](HostOptions& o, const std::string& v, std::string&) {
         o.record.file = v;
         return !v.empty();
       }},
      {"--record-fps", "N", "frames a second of the video (1 to 240)", "60",
       [](HostOptions& o, const std::string& v, std::string&) {
         const auto fps = parseInteger(v, 10);
         if (!fps || *fps < 1 || *fps > 240) return false;
         o.record.fps = static_cast<int>(*fps);
         return true;
       }},
      {"--record-size", "WxH", "frame size of the video, 4:3 and even (320x240 to 7680x5760)",
       "1280x960",
       [](HostOptions& o, const std::string& v, std::string&) {
         const std::size_t x = v.find('x');
         if (x == std::string::npos) return false;
         const auto w = parseInteger(v.substr(0, x), 10);
         const auto h = parseInteger(v.substr(x + 1), 10);
         // Whole 4:3 frames with even sides, as 4:2:0 video needs them.
         if (!w || !h || *w * 3 != *h * 4 || *w % 2 || *h % 2 || *w < 320 || *w > 7680) {
           return false;
         }
         o.record.width = static_cast<int>(*w);
         o.record.height = static_cast<int>(*h);
         return true;
       }},
      {"--help", nullptr, "list the options and exit", "",
       [](HostOptions& o, const std::string&, std::string&) { return o.help = true; }},
      {"--version", nullptr, "print the version and exit", "",
       [](HostOptions& o, const std::string&, std::string&) { return o.version = true; }},
  };
  return table;
}

}  // namespace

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

std::optional<HostOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
  HostOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_inline_value = false;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_inline_value = true;
    }
    const Option* option = nullptr;
    for (const Option& o : optionTable()) {
      if (name == o.name) option = &o;
    }
    if (!option) {
      error = "unknown option: " + args[i] + " (see --help)";
      return std::nullopt;
    }
    if (option->argument && !has_inline_value) {
      if (i + 1 >= args.size()) {
        error = std::string("option ") + option->name + " needs " + option->argument;
        return std::nullopt;
      }
      value = args[++i];
    } else if (!option->argument && has_inline_value) {
      error = std::string("option ") + option->name + " takes no value";
      return std::nullopt;
    }
    std::string detail;
    if (!option->set(options, value, detail)) {
      error = detail.empty() ? std::string("bad value for ") + option->name + ": \"" + value +
                                   "\" (expected " + option->argument + ")"
                             : detail;
      return std::nullopt;
    }
  }
  return options;
}

std::string helpText() {
  std::string text =
      "usage: morvo [options]\n"
      "Runs the presentation; its files are read from the current directory.\n\n";
  for (const Option& o : optionTable()) {
    std::string head =
        std::string("  ") + o.name + (o.argument ? std::string(" ") + o.argument : "");
    if (head.size() < 30) head.resize(30, ' ');
    text += head + o.meaning;
    if (*o.default_value) text += std::string(" (default: ") + o.default_value + ")";
    text += "\n";
  }
  return text;
}

}  // namespace morvo::host
