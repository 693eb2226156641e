/*
 * Answers the program's software interrupts for keyboard, printer and mouse. intr picks a service
 * by interrupt number; the service picks a function from AX and writes its results into the
 * caller's registers, as a real BIOS would. Unknown interrupts and functions leave the registers
 * as they were.
 */
#include "pc/bios/bios.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/bios_printer.h"
#include "pc/bios/mouse_driver.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

constexpr int kKeyboardInterrupt = 0x16, kPrinterInterrupt = 0x17, kMouseInterrupt = 0x33;

std::uint8_t high(std::uint16_t word) {
  return word >> 8;
}
std::uint8_t low(std::uint16_t word) {
  return word & 0xFF;
}
// Keeps the other half of the word: 0x1234 with high byte 0xAB becomes 0xAB34.
void set_high(std::uint16_t& word, std::uint8_t byte) {
  word = static_cast<std::uint16_t>(byte << 8 | low(word));
}
void set_low(std::uint16_t& word, std::uint8_t byte) {
  word = static_cast<std::uint16_t>((word & 0xFF00) | byte);
}

void keyboard_service(Machine& m, REGPACK& r) {
  switch (high(r.r_ax)) {
    case 0x00:  // read key, waiting for one
      r.r_ax = bios_read_key(m);
      break;
    case 0x01:  // key available: zero flag clear and AX = the key, left in the buffer
      if (const auto key = bios_key_waiting(m)) {
        r.r_ax = *key;
        r.r_flags &= ~kZeroFlag;
      } else {
        r.r_flags |= kZeroFlag;
      }
      break;
    case 0x02:  // shift state in AL
      // AH keeps its 02h, so a state of 40h returns AX = 0240h.
      set_low(r.r_ax, bios_shift_state(m));
      break;
    default:
      break;
  }
}

// The status comes back in AH while AL keeps the character; DX names the port.
void printer_service(REGPACK& r) {
  const std::uint8_t function = high(r.r_ax);
  if (function > 0x02) return;
  set_high(r.r_ax, bios_printer(function, low(r.r_ax), r.r_dx));
}

void mouse_service(Machine& m, REGPACK& r) {
  MouseDriver& mouse = m.mouse();
  // The whole of AX selects here, not AH alone as for the keyboard and printer.
  switch (r.r_ax) {
    case 0x0000:  // reset: AX = FFFFh and BX = buttons when installed, AX = 0 when not
      if (mouse.reset()) {
        r.r_ax = 0xFFFF;
        r.r_bx = MouseDriver::kButtons;
      } else {
        r.r_ax = 0;
      }
      break;
    case 0x0001:
      mouse.show();
      break;
    case 0x0002:
      mouse.hide();
      break;
    case 0x0003:  // BX buttons, CX x, DX y
      // Without a driver BX, CX and DX keep the caller's values.
      if (mouse.installed()) {
        const MouseDriver::Status s = mouse_read_status(m);
        r.r_bx = static_cast<std::uint16_t>(s.buttons);
        r.r_cx = static_cast<std::uint16_t>(s.x);
        r.r_dx = static_cast<std::uint16_t>(s.y);
      }
      break;
    case 0x0004:  // CX, DX: the coordinates are signed words
      // The casts keep the sign: FFFFh is passed on as -1, not 65535.
      mouse.set_position(static_cast<std::int16_t>(r.r_cx), static_cast<std::int16_t>(r.r_dx));
      break;
    default:
      break;
  }
}

}  // namespace

void intr(int intno, REGPACK* regs) {
  if (!regs) return;
  switch (intno) {
    case kKeyboardInterrupt:
      keyboard_service(current(), *regs);
      break;
    case kPrinterInterrupt:
      printer_service(*regs);
      break;
    case kMouseInterrupt:
      mouse_service(current(), *regs);
      break;
    default:
      break;
  }
}

int biosprint(int cmd, int byte, int port) {
  // Checked before the call, so a command outside 0 to 2 never reaches the printer and returns 0.
  if (cmd < 0 || cmd > 0x02) return 0;
  return bios_printer(cmd, static_cast<std::uint8_t>(byte), port);
}

}  // namespace pc
