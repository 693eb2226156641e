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
  // Sleep most of the way, then spin the last stretch: sleeps overshoot.
  constexpr Nanos kSpin = 200 * kMicrosecond;
  Nanos w = wall();
  if (t - w > kSpin) std::this_thread::sleep_for(std::chrono::nanoseconds(t - w - kSpin));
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
