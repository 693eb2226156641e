// The output's clock trim against a simulated device: callbacks of 240
// frames at 48 kHz that come up to 2 ms early or late (a sound server's
// jitter), from a device whose clock runs on time or 0.02 % off ours. The
// pitch heard is the device's rate times the trim's: it must stay within
// 0.01 % of the tone's, and the ring's level within its margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "base/clock_trim.h"
#include "host/host.h"

namespace {

struct Outcome {
  double worst_pitch = 0;  // relative, after `settled` seconds
  double worst_level = 0;  // samples off the level to hold, throughout
};

// `paced_at`: when the device's pace is measured and handed on (never if
// negative). A level over the margin is skipped down to it, and a ring run
// dry starts again at the level, as the output does.
Outcome simulate(double device_offset, double settled, double seconds, double paced_at = -1) {
  constexpr double kRate = host::kSampleRate, kPeriod = 240.0 / 48000.0;
  constexpr double kTaken = 240.0 * kRate / 48000.0;  // a callback's input at no trim
  constexpr double kSkipMargin = 320;
  std::mt19937 random(20);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  base::ClockTrim trim(kRate);
  double consumed = 0, t = 0;
  Outcome o;
  for (int k = 0; t < seconds; ++k) {
    // The device's k-th buffer, by its own clock; the level as the callback
    // finds it, whenever it runs.
    t = k * kPeriod / (1 + device_offset);
    if (paced_at >= 0 && t >= paced_at) {
      trim.take_gross_offset(1 + device_offset);
      paced_at = -1;
    }
    double level = kRate * (t + jitter(random)) - consumed;
    if (level > kSkipMargin) {
      consumed += level - kSkipMargin;
      level = kSkipMargin;
    }
    if (level < -kTaken) {
      // Run dry: playing starts again at the level.
      consumed += level;
      level = 0;
      trim.restart();
    }
    const double tr = trim.update(level, kPeriod);
    consumed += kTaken * (1 + tr);
    o.worst_level = std::max(o.worst_level, std::abs(level));
    if (t >= settled)
      o.worst_pitch = std::max(o.worst_pitch, std::abs((1 + device_offset) * (1 + tr) - 1));
  }
  return o;
}

TEST(ClockTrim, AJitteryDeviceOnTimeKeepsThePitchFromTheFirstSecond) {
  const Outcome o = simulate(0, 1, 60);
  EXPECT_LT(o.worst_pitch, 1e-4);
  EXPECT_LT(o.worst_level, 250) << "within the margin that skips";
}

TEST(ClockTrim, ADeviceOffOurClockIsFollowedToWithinTheSamePitch) {
  for (const double offset : {2e-4, -2e-4}) {
    SCOPED_TRACE(offset);
    const Outcome o = simulate(offset, 20, 90);
    EXPECT_LT(o.worst_pitch, 1e-4);
    EXPECT_LT(o.worst_level, 250);
  }
}

// SDL's dummy driver runs a few per cent slow: the control alone would
// skip for minutes; the device's pace, taken as a whole once measured, puts
// the pitch right.
TEST(ClockTrim, ADeviceFarOffIsTakenAsItsPaceSays) {
  for (const double offset : {-0.05, 0.03}) {
    SCOPED_TRACE(offset);
    EXPECT_GT(simulate(offset, 30, 60).worst_pitch, 1e-3) << "followed by the control alone";
    EXPECT_LT(simulate(offset, 30, 60, 4).worst_pitch, 1e-4);
  }
}

}  // namespace
