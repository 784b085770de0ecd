#pragma once

#include <cstdint>

#include "machine/dma_8237.hpp"
#include "machine/pic_8259.hpp"
#include "machine/vga.hpp"

namespace morvo::machine {

enum class BoardDevice { vga, dma, pic };

// A range of ports that one of the PC's own devices answers.
struct BoardPorts {
  uint16_t first = 0;
  uint16_t last = 0;
  BoardDevice device = BoardDevice::vga;
  const char* name = nullptr;  // as a person would name it
};

// The PC's own port ranges, in the order the machine claims them. They are
// claimed before any card, and the bus gives a port to its first claimant: a
// card's port inside one of them is never reached.
inline constexpr BoardPorts kBoardPorts[] = {
    {Vga::kDacReadIndex, Vga::kDacData, BoardDevice::vga, "the VGA DAC"},
    {Dma8237::kFirstControllerFirstPort, Dma8237::kFirstControllerLastPort, BoardDevice::dma,
     "the first DMA controller"},
    {Dma8237::kFirstPagePort, Dma8237::kLastPagePort, BoardDevice::dma, "the DMA page registers"},
    {Dma8237::kSecondControllerFirstPort, Dma8237::kSecondControllerLastPort, BoardDevice::dma,
     "the second DMA controller"},
    {Pic8259::kCommandPort, Pic8259::kDataPort, BoardDevice::pic, "the interrupt controller"},
};

// The first of the PC's own ranges that shares a port with first..last;
// null when none does.
inline const BoardPorts* boardPortsMeeting(unsigned first, unsigned last) {
  for (const BoardPorts& ports : kBoardPorts) {
    if (first <= ports.last && last >= ports.first) return &ports;
  }
  return nullptr;
}

}  // namespace morvo::machine
