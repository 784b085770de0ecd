#include "machine/pc_keys.hpp"

#include <array>

namespace morvo::machine {

namespace {

constexpr std::array kPcKeys{
    PcKey{"Esc", {27, 1}},    PcKey{"Backspace", {8, 14}}, PcKey{"Tab", {9, 15}},
    PcKey{"Enter", {13, 28}}, PcKey{"Space", {32, 57}},    PcKey{"F1", {0, 59}},
    PcKey{"F2", {0, 60}},     PcKey{"F3", {0, 61}},        PcKey{"F4", {0, 62}},
    PcKey{"F5", {0, 63}},     PcKey{"F6", {0, 64}},        PcKey{"F7", {0, 65}},
    PcKey{"F8", {0, 66}},     PcKey{"F9", {0, 67}},        PcKey{"F10", {0, 68}},
    PcKey{"Home", {0, 71}},   PcKey{"Up", {0, 72}},        PcKey{"PgUp", {0, 73}},
    PcKey{"Left", {0, 75}},   PcKey{"Right", {0, 77}},     PcKey{"End", {0, 79}},
    PcKey{"Down", {0, 80}},   PcKey{"PgDn", {0, 81}},      PcKey{"Ins", {0, 82}},
    PcKey{"Del", {0, 83}},    PcKey{"F11", {0, 133}},      PcKey{"F12", {0, 134}},
};

}  // namespace

std::span<const PcKey> pcKeys() {
  return kPcKeys;
}

std::optional<Keystroke> pcKeyNamed(std::string_view name) {
  for (const PcKey& key : kPcKeys) {
    if (key.name == name) return key.stroke;
  }
  return std::nullopt;
}

}  // namespace morvo::machine
