/*
 * Splits an extended key into two reads: getch returns 0 and leaves the scan code pending in the
 * current machine's keyboard, where kbhit counts it as input and the next getch takes it first.
 */
#include "pc/bios/keyboard.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/key_codes.h"
#include "pc/machine/machine.h"

namespace pc {

int kbhit() {
  Machine& m = current();
  if (m.keyboard().scan_pending()) {
    m.poll(true);
    return 1;
  }
  return bios_key_waiting(m) ? 1 : 0;
}

int getch() {
  Machine& m = current();
  if (const auto scan = m.keyboard().take_pending_scan()) {
    m.poll(true);
    return *scan;
  }
  const std::uint16_t word = bios_read_key(m);
  const std::uint8_t character = key_character(word);
  if (character == 0) m.keyboard().set_pending_scan(key_scan(word));
  return character;
}

}  // namespace pc
