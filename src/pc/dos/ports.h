// Port access for the program's own drivers.
#pragma once

#include <cstdint>

namespace pc {

std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);

}  // namespace pc
