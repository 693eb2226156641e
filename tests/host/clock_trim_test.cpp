// The output's clock trim against a simulated device: callbacks of 240
// frames at 48 kHz that come up to 2 ms early or late (a sound server's
// jitter), from a device whose clock runs on time or 0.02 % off ours. The
// pitch heard is the device's rate times the trim's: it must stay within
// 0.01 % of the tone's, and the ring's level within its margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "host/clock_trim.h"
#include "host/host.h"

namespace {

struct Outcome {
  double worst_pitch = 0;  // relative, after `settled` seconds
  double worst_level = 0;  // samples off the level to hold, throughout
};

Outcome simulate(double device_offset, double settled, double seconds) {
  constexpr double kRate = host::kSampleRate, kPeriod = 240.0 / 48000.0;
  constexpr double kTaken = 240.0 * kRate / 48000.0;  // a callback's input at no trim
  std::mt19937 random(20);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  host::ClockTrim trim(kRate);
  double consumed = 0, t = 0;
  Outcome o;
  for (int k = 0; t < seconds; ++k) {
    // The device's k-th buffer, by its own clock; the level as the callback
    // finds it, whenever it runs.
    t = k * kPeriod / (1 + device_offset);
    const double level = kRate * (t + jitter(random)) - consumed;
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

}  // namespace
