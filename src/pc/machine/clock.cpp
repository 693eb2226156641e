#include "pc/machine/clock.h"

#include <thread>

namespace pc {

RealClock::RealClock() : origin_(std::chrono::steady_clock::now()) {}

Nanos RealClock::wall() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              origin_)
      .count();
}

void RealClock::sleep_until_wall(Nanos t) {
  // A short wait (a bus debt, a DSP reply) sleeps most of the way and spins
  // the last stretch, as sleeps overshoot by tens of microseconds; a wait of
  // a millisecond or more (the line out's feeds in a delay) sleeps it all,
  // where that overshoot is a few per cent late and spinning would cost a
  // tenth of a core.
  constexpr Nanos kSpin = 200 * kMicrosecond;
  constexpr Nanos kLong = kMillisecond;
  const Nanos left = t - wall();
  if (left >= kLong)
    std::this_thread::sleep_for(std::chrono::nanoseconds(left));
  else if (left > kSpin)
    std::this_thread::sleep_for(std::chrono::nanoseconds(left - kSpin));
  while (wall() < t) std::this_thread::yield();
}

Nanos RealClock::now() {
  Nanos w = wall();
  if (w > now_) now_ = w;
  return now_;
}

void RealClock::spend(Nanos d) {
  now_ += d;
  Nanos w = wall();
  if (w > now_) {
    now_ = w;
  } else if (now_ - w > kMaxDebt) {
    sleep_until_wall(now_);
  }
}

void RealClock::wait_until(Nanos t) {
  if (t <= now()) return;
  sleep_until_wall(t);
  now_ = t;
}

}  // namespace pc
