// The measuring chain in this process: the tone through the loopback and a
// device under test (--dut), measured point by point by a multi-sweep pass
// from about 100 Hz to 3 kHz, against what the chain's filters do to a sine.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/tone.h"
#include "base/event.h"
#include "fm/fmdrv.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/process.h"
#include "shell_fixture.h"

namespace {

// Multiplier 4: F-number 33 reads 100.7 Hz and 983 reads 2998 Hz.
constexpr int kItem = 4, kBlock = 4, kLow = 33, kHigh = 983, kN = kHigh - kLow + 1;
constexpr double kChipRate = 49716;

// What the chip plays for F-number n at the sweep's block: the tone's
// operators run at four times the F-number's frequency.
double played_hz(double n) {
  return n * kChipRate / (1 << (20 - kBlock)) * 4;
}

// The F-number of the chip's 1 kHz at the sweep's block.
const double kFnumberOf1kHz = 1000 / played_hz(1);

template <const char* kChain>
class Through : public test::Shell {
 protected:
  // At multiplier 4 from the start: choosing it starts the store afresh.
  Through() : Shell(config()) {
    app::setting2->v.ssetting.sel_setting = kItem;
    app::OCT(app::setting2);
  }
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.dut = kChain;
    return c;
  }

  // One multi-sweep pass from `from` to `to` into column grt: its levels,
  // point by point.
  std::vector<int> pass(int from, int to) {
    app::swstart = from;
    app::swstop = to;
    machine().keyboard().on_event(base::KeyStroke{base::Key::Character, U'x'});
    app::swmes();
    pc::getch();
    std::vector<int> levels;
    for (int p = 0; p <= std::abs(to - from); ++p) levels.push_back(app::gray[p][app::grt]);
    return levels;
  }
};

// The swing above the zero level in dB, against that of `reference`.
double db(int level, int reference) {
  return 20 * std::log10((level - 128.0) / (reference - 128.0));
}

// The audio-EQ cookbook's lowpass at the chip's rate, Q 1/sqrt(2).
double lowpass_gain(double hz, double corner_hz) {
  const double w = std::tan(std::numbers::pi * hz / kChipRate) /
                   std::tan(std::numbers::pi * corner_hz / kChipRate);
  return 1 / std::sqrt((1 - w * w) * (1 - w * w) + 2 * w * w);
}

constexpr char kLowpass[] = "lowpass:1000", kFlat[] = "flat", kHalf[] = "gain:-6",
               kNotch[] = "notch:1000:5", kNoisy[] = "flat,noise:10";
class ResponseLowpass : public Through<kLowpass> {};
class ResponseFlat : public Through<kFlat> {};
class ResponseHalf : public Through<kHalf> {};
class ResponseNotch : public Through<kNotch> {};
class ResponseNoise : public Through<kNoisy> {};

TEST_F(ResponseLowpass, LevelsFollowTheFilterWithinOneDecibel) {
  const std::vector<int> v = pass(kLow, kHigh);
  const double at_low = lowpass_gain(played_hz(kLow), 1000);
  for (int p = 0; p < kN; ++p) {
    const double expected = 20 * std::log10(lowpass_gain(played_hz(kLow + p), 1000) / at_low);
    ASSERT_NEAR(db(v[p], v[0]), expected, 1.0) << "F-number " << kLow + p;
  }
  EXPECT_LT(db(v.back(), v[0]), -18) << "3 kHz is well down the slope";
}

// The live trace in the "SweepGraf" window: x 0 is the start whichever way
// the pass goes, 435 the stop; y is 255 - level, in the colour of column grt.
TEST_F(ResponseLowpass, LiveTraceRunsFromTheStartAtTheLeft) {
  app::grt = 2;
  std::vector<int> previous;
  for (const bool upward : {true, false}) {
    SCOPED_TRACE(upward ? "upward" : "downward");
    const std::vector<int> v = upward ? pass(kLow, kHigh) : pass(kHigh, kLow);
    const pc::viewporttype& canvas = app::frame7->v.sframe.gr_out;
    EXPECT_EQ(app::frame7->v.sframe.mapped, 1);
    const float per_point = 435.0f / static_cast<float>(kN - 1);
    for (int p = 0; p < kN; ++p) {
      const int x = static_cast<int>(static_cast<float>(p) * per_point);
      if (canvas.left + x > canvas.right) break;
      ASSERT_EQ(machine().screen().pixel(canvas.left + x, canvas.top + 255 - v[p]), 11)
          << "point " << p;
    }
    // Each pass clears the canvas: the upward trace's left end is gone.
    if (!upward) {
      EXPECT_EQ(machine().screen().pixel(canvas.left + 4, canvas.top + 255 - previous[10]), 0);
    }
    previous = v;
  }
}

// Up to 1 kHz the reading stays within a level unit; above it 50 direct
// samples of the tone catch its crest only to within a few per cent.
TEST_F(ResponseFlat, LevelsStayFlat) {
  const std::vector<int> v = pass(kLow, kHigh);
  EXPECT_NEAR(v[0], 228, 2) << "the loopback's level for the start-up tone";
  for (int p = 0; p < kN; ++p) {
    const int tolerance = played_hz(kLow + p) <= 1000 ? 1 : 4;
    ASSERT_NEAR(v[p], v[0], tolerance) << "F-number " << kLow + p;
  }
}

// The level is the positive peak: 6 dB less halves the swing above 128.
TEST_F(ResponseHalf, LevelAboveTheZeroLevelIsProportionalToTheAmplitude) {
  const std::vector<int> v = pass(kLow, kHigh);
  for (int p = 0; p < kN && played_hz(kLow + p) <= 1000; ++p)
    ASSERT_NEAR(v[p], 128 + 50, 1) << "F-number " << kLow + p;
}

// The filter's own lag moves the dip a few points in the sweep's direction:
// an upward and a downward pass straddle the F-number of 1 kHz.
TEST_F(ResponseNotch, DipSitsAtTheFNumberOfOneKilohertz) {
  const auto dip = [](const std::vector<int>& v) {
    return static_cast<int>(std::min_element(v.begin(), v.end()) - v.begin());
  };
  const std::vector<int> up = pass(kLow, kHigh);
  const int up_dip = kLow + dip(up);
  EXPECT_LE(up[dip(up)], 140) << "near the zero level";
  EXPECT_GE(up.front(), 224);
  EXPECT_GE(up.back(), 224);
  const std::vector<int> down = pass(kHigh, kLow);
  const int down_dip = kHigh - dip(down);
  EXPECT_LE(down[dip(down)], 140);
  EXPECT_GE(up_dip, kFnumberOf1kHz);
  EXPECT_LE(up_dip, kFnumberOf1kHz + 4);
  EXPECT_LE(down_dip, kFnumberOf1kHz);
  EXPECT_GE(down_dip, kFnumberOf1kHz - 4);
  EXPECT_NEAR((up_dip + down_dip) / 2.0, kFnumberOf1kHz, 1.5);
}

// Noise makes every level a different peak; from point 12 on the spike
// filter holds each within 5 above and 3 below the recent average.
TEST_F(ResponseNoise, SpikeFilterKeepsTheTraceSmooth) {
  const std::vector<int> v = pass(kLow, kHigh);
  int step = 0;
  for (int p = 12; p + 1 < kN; ++p) step = std::max(step, std::abs(v[p + 1] - v[p]));
  EXPECT_LE(step, 9);

  // The same tone measured with no filter, as at the start of a pass.
  fm::KeyOn(1);
  app::tel = 0;
  int lowest = 255, highest = 0;
  for (int i = 0; i < 100; ++i) {
    const int level = app::testsb(500);
    lowest = std::min(lowest, level);
    highest = std::max(highest, level);
  }
  EXPECT_GE(highest - lowest, 20) << "the noise's own spread";
}

}  // namespace
