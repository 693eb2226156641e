// The PC's timer tick: the PIT's channel 0 divides 1193182 Hz by 65536 and
// the BIOS raises interrupt 1Ch on each of those 18.2065 ticks a second.
// Ticks are delivered at service points; an idle virtual machine jumps to
// the next one.
#pragma once

#include <cstdint>

#include "pc/bus/interrupt_vectors.h"
#include "pc/machine/service.h"

namespace pc {

class TimerTick final : public ServiceClient {
 public:
  static constexpr std::int64_t kPitHz = 1193182, kTickDivisor = 65536;

  explicit TimerTick(const InterruptVectors& vectors) : vectors_(vectors) {}

  // Device time of tick `n` (tick 0 is at time 0 and is not raised).
  static Nanos tick_time(std::uint64_t n) {
    const auto cycles = static_cast<std::int64_t>(n) * kTickDivisor;
    return cycles / kPitHz * kSecond + cycles % kPitHz * kSecond / kPitHz;
  }
  std::uint64_t ticks() const { return ticks_; }

  void serve(Nanos now) override {
    // Each tick that came due is raised once, in order.
    while (tick_time(ticks_ + 1) <= now) {
      ++ticks_;
      vectors_.raise(kUserTimerTick);
    }
  }
  Nanos next_event(Nanos) const override { return tick_time(ticks_ + 1); }

 private:
  const InterruptVectors& vectors_;
  std::uint64_t ticks_ = 0;
};

}  // namespace pc
