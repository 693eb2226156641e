// The interrupt vector table as the program sees it through getvect/setvect.
// A handler is a plain function; the machine calls it where the interrupt
// would have come (the timer tick, Ctrl-C), at a service point.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using InterruptHandler = void (*)();

inline constexpr int kUserTimerTick = 0x1C;  // raised by the BIOS on every tick
inline constexpr int kCtrlBreak = 0x23;      // DOS's Ctrl-C exit address

class InterruptVectors {
 public:
  // 1Ch starts on the BIOS's do-nothing handler, 23h on `ctrl_c_default`;
  // the other vectors are empty (null).
  explicit InterruptVectors(InterruptHandler ctrl_c_default);

  InterruptHandler get(int n) const { return table_[static_cast<std::uint8_t>(n)]; }
  void set(int n, InterruptHandler h) { table_[static_cast<std::uint8_t>(n)] = h; }
  // Calls the handler on vector `n`, if there is one.
  void raise(int n) const;

  // The BIOS's own handler of 1Ch: returns at once.
  static void bios_dummy() {}

 private:
  std::array<InterruptHandler, 256> table_{};
};

}  // namespace pc
