// The 8259 interrupt controller at 20h: the program only acknowledges
// interrupts (end-of-interrupt, 20h written to port 20h).
#pragma once

#include <cstdint>

#include "pc/bus/port_bus.h"

namespace pc {

class InterruptController final : public PortDevice {
 public:
  static constexpr std::uint16_t kCommandPort = 0x20;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;

  explicit InterruptController(PortBus& bus) : claim_(bus, *this, {kCommandPort}) {}

  std::uint8_t read(std::uint16_t) override { return 0x00; }  // no request pending
  void write(std::uint16_t, std::uint8_t value) override {
    if (value == kEndOfInterrupt) ++end_of_interrupts_;
  }
  std::uint64_t end_of_interrupts() const { return end_of_interrupts_; }

 private:
  PortClaim claim_;
  std::uint64_t end_of_interrupts_ = 0;
};

}  // namespace pc
