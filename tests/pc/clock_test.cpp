#include "pc/machine/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Wall = std::chrono::steady_clock;

std::int64_t since(Wall::time_point t0) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Wall::now() - t0).count();
}

// Short waits are spun to the end and long ones slept whole: neither may
// return before its time, and device time then stands at the target.
TEST(RealClock, AWaitNeverEndsEarly) {
  const Wall::time_point t0 = Wall::now();  // no later than the clock's start
  pc::RealClock clock;
  for (const pc::Nanos d :
       {50 * pc::kMicrosecond, 300 * pc::kMicrosecond, pc::kMillisecond, 3 * pc::kMillisecond}) {
    SCOPED_TRACE(d);
    const pc::Nanos target = clock.now() + d;
    clock.wait_until(target);
    EXPECT_GE(clock.now(), target);
    EXPECT_GE(since(t0), target);
  }
}

// Bus time runs ahead of the wall until the debt passes its bound, then
// the wall catches up with it.
TEST(RealClock, BusDebtIsPaidOnceItPassesItsBound) {
  const Wall::time_point t0 = Wall::now();  // no later than the clock's start
  pc::RealClock clock;
  const pc::Nanos start = clock.now();
  for (int i = 0; i < 3000; ++i) clock.spend(pc::kMicrosecond);
  EXPECT_GE(clock.now() - start, 3000 * pc::kMicrosecond);
  EXPECT_GE(since(t0), 3000 * pc::kMicrosecond - pc::RealClock::kMaxDebt);
}

}  // namespace
