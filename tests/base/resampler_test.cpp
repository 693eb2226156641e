// The sound output's resampler from the chip's rate to the device's: the
// pitch and the level kept, little added, the same output however the
// input is cut, and the trim taking as much more input as it says.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio_probe.h"
#include "base/resampler.h"

namespace {

constexpr int kChip = 49716, kDevice = 48000;

std::vector<std::int16_t> sine(double hz, double amplitude, std::size_t n, int rate) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(std::lround(
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
  return s;
}

std::vector<std::int16_t> resample(const std::vector<std::int16_t>& in, std::size_t piece,
                                   double trim = 0) {
  base::Resampler r(kChip, kDevice);
  r.set_trim(trim);
  std::vector<std::int16_t> out(in.size() * 2);
  std::size_t made = 0;
  for (std::size_t at = 0; at < in.size(); at += piece) {
    const std::size_t n = std::min(piece, in.size() - at);
    std::size_t used = 0;
    while (used < n) {
      const base::Resampler::Result res =
          r.process(in.data() + at + used, n - used, out.data() + made, 7);
      used += res.consumed;
      made += res.produced;
    }
  }
  out.resize(made);
  return out;
}

// The output against the ideal sine at the device's rate, delayed by the
// resampler's three input samples: what is left is what it added.
TEST(Resampler, KeepsPitchAndLevelAndAddsLittle) {
  struct Case {
    double hz, worst_error;
  } cases[] = {{440, 2.0}, {1750, 4.0}, {5000, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    const auto in = sine(c.hz, 8000, kChip, kChip);
    const auto out = resample(in, in.size());
    ASSERT_NEAR(static_cast<double>(out.size()), kDevice, 2);
    EXPECT_NEAR(probe::frequency_hz(out, 100, out.size() - 100, kDevice), c.hz, c.hz * 1e-4);
    double error = 0;
    const double delay = 3.0 / kChip;
    for (std::size_t i = 100; i < out.size() - 100; ++i) {
      const double t = static_cast<double>(i) / kDevice - delay;
      error = std::max(error, std::abs(out[i] - 8000 * std::sin(2 * std::numbers::pi * c.hz * t)));
    }
    EXPECT_LT(error, c.worst_error) << "of 8000";
  }
}

TEST(Resampler, TheSameOutputHoweverTheInputComes) {
  const auto in = sine(1000, 12000, 5000, kChip);
  const auto whole = resample(in, in.size());
  for (std::size_t piece : {1, 3, 64, 249}) EXPECT_EQ(resample(in, piece), whole) << piece;
}

TEST(Resampler, TrimTakesThatMuchMoreInput) {
  const std::vector<std::int16_t> in(kChip, 1000);
  for (double trim : {-0.005, 0.0, 0.005}) {
    SCOPED_TRACE(trim);
    const auto out = resample(in, 256, trim);
    EXPECT_NEAR(static_cast<double>(out.size()), kDevice / (1 + trim), 2);
    EXPECT_EQ(out.back(), 1000) << "a level passes unchanged";
  }
}

TEST(Resampler, OvershootAtFullScaleIsClipped) {
  std::vector<std::int16_t> in(2000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = (i / 3) % 2 ? 32767 : -32768;
  const auto out = resample(in, in.size());
  int at_limit = 0;
  for (std::int16_t v : out) at_limit += v == 32767 || v == -32768;
  EXPECT_GT(at_limit, 0) << "the cubic overshoots there and is held at the limits";
}

}  // namespace
