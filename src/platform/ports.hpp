#pragma once

#include <cstdint>

namespace morvo::platform {

uint8_t readPort(uint16_t port);
void writePort(uint16_t port, uint8_t value);

}  // namespace morvo::platform
