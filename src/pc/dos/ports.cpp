/*
 * Forwards port reads and writes to the bus of the current machine.
 */
#include "pc/dos/ports.h"

#include "pc/machine/machine.h"

namespace pc {

std::uint8_t inportb(std::uint16_t port) {
  return current().bus().in(port);
}
void outportb(std::uint16_t port, std::uint8_t value) {
  current().bus().out(port, value);
}

}  // namespace pc
