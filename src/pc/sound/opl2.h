// The OPL2 FM chip (YM3812) at 388h/389h: index latch, register file, the two
// timers and the status register. Timers run in device time: they catch up
// from the clock whenever the chip is read or written. Every register write
// goes on to a listener (the synthesis, rendered up to the write's time).
#pragma once

#include <array>
#include <cstdint>

#include "pc/bus/port_bus.h"
#include "pc/machine/clock.h"

namespace pc {

class Opl2 final : public PortDevice {
 public:
  static constexpr std::uint16_t kIndexPort = 0x388, kDataPort = 0x389;
  // Register 04h, timer control.
  static constexpr std::uint8_t kTimerControl = 0x04;
  static constexpr std::uint8_t kResetFlags = 0x80, kMaskTimer1 = 0x40, kMaskTimer2 = 0x20,
                                kStartTimer2 = 0x02, kStartTimer1 = 0x01;
  // Status register bits; bits 4-0 read 06h on an OPL2 (00h on an OPL3).
  static constexpr std::uint8_t kIrq = 0x80, kTimer1Flag = 0x40, kTimer2Flag = 0x20,
                                kStatusId = 0x06;
  static constexpr Nanos kTimer1Step = 80 * kMicrosecond, kTimer2Step = 320 * kMicrosecond;

  class Listener {
   public:
    virtual ~Listener() = default;
    // Register `index` receives `value` at device time `t`.
    virtual void register_written(Nanos t, std::uint8_t index, std::uint8_t value) = 0;
  };

  Opl2(PortBus& bus, Clock& clock, Listener& listener);

  std::uint8_t read(std::uint16_t port) override;
  void write(std::uint16_t port, std::uint8_t value) override;

  std::uint8_t status();
  std::uint8_t reg(std::uint8_t index) const { return regs_[index]; }

 private:
  // One timer: counts from its preset by one every `step`; overflowing past
  // FFh raises its flag (unless masked) and reloads the preset.
  struct Timer {
    Nanos step = 0;
    std::uint8_t preset = 0;
    bool running = false, masked = false, flag = false;
    Nanos next_overflow = 0;

    Nanos period() const { return (256 - preset) * step; }
    void catch_up(Nanos now);
    void start(Nanos now);
  };

  void catch_up();
  void write_timer_control(std::uint8_t value);

  PortClaim claim_;
  Clock& clock_;
  Listener& listener_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 256> regs_{};
  Timer timer1_{kTimer1Step};
  Timer timer2_{kTimer2Step};
};

}  // namespace pc
