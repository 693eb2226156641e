// The detector alone, fed by hand: the chip's registers, the line out, the
// conversions and an input that answers late, as a real loop does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "pc/digitizer/detector.h"

namespace {

constexpr double kRate = pc::kLineOutRate;
// Voice 1 at F-number 577, block 2, the carrier's multiple 4: 437.72 Hz.
constexpr int kFnumber = 577;
const double kHz = kFnumber * kRate * 4 * 4 / (1 << 20);

// The line out's sine of 8000 units and, as the input hears it, half of it
// 30 degrees late: at the loopback's scale a gain of -6.02 dB.
std::int16_t line_out(std::int64_t n) {
  return static_cast<std::int16_t>(
      std::lround(8000 * std::cos(2 * std::numbers::pi * kHz * n / kRate)));
}
double heard(std::int64_t n, double steps_per_unit) {
  return 0.5 * 8000 * steps_per_unit *
         std::cos(2 * std::numbers::pi * kHz * n / kRate - std::numbers::pi / 6);
}

struct Rig {
  static constexpr double kStepsPerUnit = 100.0 / 8170.0;
  std::int64_t arrived = 0;  // the input has samples before this one

  pc::Detector detector{{[this](std::int64_t first, std::span<double> out) {
                           if (first + static_cast<std::int64_t>(out.size()) > arrived)
                             return false;
                           for (std::size_t i = 0; i < out.size(); ++i)
                             out[i] = heard(first + static_cast<std::int64_t>(i), kStepsPerUnit);
                           return true;
                         },
                         kStepsPerUnit, true}};

  void play_to(std::int64_t end) {
    std::vector<std::int16_t> s;
    for (std::int64_t n = played; n < end; ++n) s.push_back(line_out(n));
    detector.consume(played, s.data(), s.size());
    played = end;
  }
  // The tone on from `at`: the carrier's multiple, the F-number, block and key.
  void key_on(std::int64_t at) {
    detector.register_written(at, 0x23, 0x04);
    detector.register_written(at, 0xA0, kFnumber & 0xFF);
    detector.register_written(at, 0xB0, 0x20 | 2 << 2 | kFnumber >> 8);
  }
  std::int64_t played = 0;
};

// A stretch whose answer has not arrived when the tone moves on is read once
// it has: level, gain and phase of the late input against the line out.
TEST(DetectorAlone, AStretchIsReadOnceTheLoopHasAnsweredIt) {
  Rig rig;
  rig.key_on(0);
  rig.play_to(1000);
  rig.detector.converted(900);
  rig.detector.keep(3, 2);
  rig.play_to(2000);
  rig.detector.register_written(2000, 0xA0, 0x42);  // the next point's tone
  EXPECT_FALSE(rig.detector.reading(3, 2).has_value()) << "nothing heard of it yet";

  rig.arrived = 1500;
  rig.detector.serve(0);
  EXPECT_FALSE(rig.detector.reading(3, 2).has_value()) << "heard only in part";

  rig.arrived = 2000;
  rig.detector.serve(0);
  const auto& r = rig.detector.reading(3, 2);
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->has_values);
  EXPECT_EQ(r->fnumber, kFnumber);
  EXPECT_EQ(r->block, 2);
  EXPECT_NEAR(r->frequency_hz, kHz, 1e-9);
  EXPECT_NEAR(r->gain_db, 20 * std::log10(0.5), 0.01) << "the line out's rounding to 16 bits";
  ASSERT_TRUE(r->phase_deg.has_value());
  EXPECT_NEAR(*r->phase_deg, -30, 0.01);
  EXPECT_NEAR(r->level_db, 20 * std::log10(4000 * Rig::kStepsPerUnit / 127), 0.01);
  EXPECT_TRUE(r->settled);
  // The settling skipped: half the time to the first conversion.
  EXPECT_NEAR(r->periods, (2000 - 450) * kHz / kRate, 1e-9);
}

// An answer that never comes, once the line out has moved on past what it
// keeps, leaves the point without values; the stretches after it are read.
TEST(DetectorAlone, AStretchNeverAnsweredGetsNoValues) {
  Rig rig;
  rig.key_on(0);
  rig.play_to(1000);
  rig.detector.converted(500);
  rig.detector.keep(0, 0);
  rig.detector.register_written(1000, 0xA0, 0x42);
  rig.detector.register_written(1000, 0xA0, kFnumber & 0xFF);
  rig.play_to(2000);
  rig.detector.converted(1500);
  rig.detector.keep(1, 0);
  rig.detector.register_written(2000, 0xA0, 0x42);
  rig.play_to(2000 + static_cast<std::int64_t>(pc::Detector::kHistory));
  rig.detector.serve(0);
  ASSERT_TRUE(rig.detector.reading(0, 0).has_value());
  EXPECT_FALSE(rig.detector.reading(0, 0)->has_values);
  ASSERT_TRUE(rig.detector.reading(1, 0).has_value());
  EXPECT_FALSE(rig.detector.reading(1, 0)->has_values) << "also past what the line out keeps";
}

// A stretch the program did not read, or with the tone keyed off, is no
// point; writes that leave the tone as it is make no new stretch.
TEST(DetectorAlone, OnlyAReadStretchOfASoundingToneIsAPoint) {
  Rig rig;
  rig.arrived = INT64_MAX;
  rig.key_on(0);
  rig.play_to(3000);
  rig.detector.keep(5, 0);
  rig.detector.register_written(1000, 0xA0, kFnumber & 0xFF);  // the same tone
  rig.detector.register_written(3000, 0xA0, 0x10);
  EXPECT_FALSE(rig.detector.reading(5, 0).has_value()) << "never read";

  rig.detector.register_written(3000, 0xB0, 0x00);  // keyed off
  rig.play_to(5000);
  rig.detector.converted(4000);
  rig.detector.keep(6, 0);
  rig.detector.register_written(5000, 0xA0, 0x20);
  EXPECT_FALSE(rig.detector.reading(6, 0).has_value()) << "silent";
}

}  // namespace
