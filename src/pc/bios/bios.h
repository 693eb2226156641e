// Software interrupts as the run-time library's `intr` call makes them: the
// BIOS keyboard (16h) and printer (17h) services and the mouse driver (33h).
#pragma once

#include <cstdint>

namespace pc {

struct REGPACK {
  std::uint16_t r_ax = 0, r_bx = 0, r_cx = 0, r_dx = 0, r_bp = 0, r_si = 0, r_di = 0, r_ds = 0,
                r_es = 0, r_flags = 0;
  bool operator==(const REGPACK&) const = default;
};

inline constexpr std::uint16_t kCarryFlag = 0x0001, kZeroFlag = 0x0040;

// Registers in, results back in the same block. An interrupt or function
// that is not served here leaves the registers as they were.
void intr(int intno, REGPACK* regs);

// The printer service: `cmd` 0 print `byte`, 1 initialise, 2 status, on
// printer `port` (0 = LPT1, 1 = LPT2); the status byte.
int biosprint(int cmd, int byte, int port);

}  // namespace pc
