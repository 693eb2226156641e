// VGA input status register 1 at 3DAh: bit 3 is set during the vertical
// retrace of each 60 Hz frame; bit 0 while the display is blanked.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/bus/port_bus.h"
#include "pc/machine/service.h"

namespace pc {

class VgaStatus final : public PortDevice, public ServiceClient {
 public:
  static constexpr std::uint16_t kPort = 0x3DA;
  static constexpr Nanos kFrame = kSecond / 60;
  static constexpr Nanos kRetrace = 64 * kMicrosecond;  // two lines of 525
  static constexpr std::uint8_t kRetraceBit = 0x08, kBlankBit = 0x01;

  // `waiting` runs at every read: reading this register is waiting.
  VgaStatus(PortBus& bus, Clock& clock, std::function<void()> waiting)
      : claim_(bus, *this, {kPort}), clock_(clock), waiting_(std::move(waiting)) {}

  static bool in_retrace(Nanos t) { return t % kFrame < kRetrace; }
  static Nanos next_retrace(Nanos t) { return (t / kFrame + 1) * kFrame; }

  std::uint8_t read(std::uint16_t) override {
    if (waiting_) waiting_();
    return in_retrace(clock_.now()) ? (kRetraceBit | kBlankBit) : 0x00;
  }
  void write(std::uint16_t, std::uint8_t) override {}

 private:
  PortClaim claim_;
  Clock& clock_;
  std::function<void()> waiting_;
};

}  // namespace pc
