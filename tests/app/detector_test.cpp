// The full-resolution detector beside the program's multi-sweep, through the
// loopback's chains: each point's gain and phase against the chain's
// response computed here from its sections' transfer functions, the
// readings kept in the store's places, and the 8-bit levels untouched.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/graph.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"
#include "base/event.h"
#include "pc/bios/keyboard.h"
#include "pc/digitizer/readings.h"
#include "shell_fixture.h"

namespace {

using Complex = std::complex<double>;
constexpr double kRate = 49716;

// One second-order section as the chain's element names it, at z = e^(jw):
// the textbook digital designs by a bilinear transform with warped centre.
Complex section(const std::string& kind, double hz, double q, double gain_db, Complex z) {
  const double w0 = 2 * std::numbers::pi * hz / kRate;
  const double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
  const double a = std::pow(10.0, gain_db / 40);
  double b[3] = {1, 0, 0}, d[3] = {1 + alpha, -2 * c, 1 - alpha};
  if (kind == "lowpass") {
    b[0] = b[2] = (1 - c) / 2, b[1] = 1 - c;
  } else if (kind == "highpass") {
    b[0] = b[2] = (1 + c) / 2, b[1] = -(1 + c);
  } else if (kind == "bandpass") {
    b[0] = alpha, b[1] = 0, b[2] = -alpha;
  } else if (kind == "notch") {
    b[0] = b[2] = 1, b[1] = -2 * c;
  } else if (kind == "peak") {
    b[0] = 1 + alpha * a, b[1] = -2 * c, b[2] = 1 - alpha * a;
    d[0] = 1 + alpha / a, d[2] = 1 - alpha / a;
  }
  const Complex zi = 1.0 / z;
  return (b[0] + b[1] * zi + b[2] * zi * zi) / (d[0] + d[1] * zi + d[2] * zi * zi);
}

// One multi-sweep pass from `from` to `to`, its stopping key waiting, at the
// multiplier's item and the hold (ms a point) given, else as they stand.
void multi_sweep(pc::Machine& m, int from, int to, std::optional<int> item = {},
                 std::optional<int> hold = {}) {
  if (item) {
    app::setting2->v.ssetting.sel_setting = *item;
    app::OCT(app::setting2);
  }
  if (hold) app::del = *hold;
  app::swstart = from;
  app::swstop = to;
  m.keyboard().on_event(base::KeyStroke{base::Key::Character, U'x'});
  app::swmes();
  pc::getch();
}

// The steady response of a chain of gain:DB and filter elements at `hz`.
Complex response(const std::string& chain, double hz) {
  const Complex z = std::polar(1.0, 2 * std::numbers::pi * hz / kRate);
  Complex h = 1;
  std::size_t at = 0;
  while (at < chain.size()) {
    std::size_t end = chain.find(',', at);
    if (end == std::string::npos) end = chain.size();
    std::vector<std::string> f;
    std::size_t p = at;
    for (std::size_t colon; (colon = chain.find(':', p)) < end; p = colon + 1)
      f.push_back(chain.substr(p, colon - p));
    f.push_back(chain.substr(p, end - p));
    if (f[0] == "gain") {
      h *= std::pow(10.0, std::stod(f[1]) / 20);
    } else {
      const double q = f.size() > 2 ? std::stod(f[2]) : 1 / std::sqrt(2.0);
      const double g = f.size() > 3 ? std::stod(f[3]) : 0;
      h *= section(f[0], std::stod(f[1]), q, g, z);
    }
    at = end + 1;
  }
  return h;
}

struct ChainCase {
  const char* dut;
  int item;  // the multiplier's item: 1 is 0.5, 7 is 32
  int from, to;
};

class DetectorThrough : public test::Shell, public testing::WithParamInterface<ChainCase> {
 protected:
  DetectorThrough() : Shell(config()) {}
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.dut = GetParam().dut;
    return c;
  }

  // How far point `p`'s reading lies from the chain's response.
  struct Off {
    double db = 0, degrees = 0;
  };
  Off off(const base::PointReading& r) const {
    const Complex h = response(GetParam().dut, r.frequency_hz);
    Off o;
    o.db = std::abs(r.gain_db - 20 * std::log10(std::abs(h)));
    if (r.phase_deg)
      o.degrees =
          std::abs(std::remainder(*r.phase_deg - std::arg(h) * 180 / std::numbers::pi, 360.0));
    return o;
  }
};

// A 20 ms hold settles each chain: gain within 0.05 dB and phase within
// 0.5 degrees of the computed response at every point the chain leaves
// above 80 dB below full scale, at the frequency the chip sounded.
TEST_P(DetectorThrough, AMultiSweepReadsTheChainsResponse) {
  const ChainCase& c = GetParam();
  multi_sweep(machine(), c.from, c.to, c.item, 20);
  int checked = 0;
  Off worst;
  for (int p = 0; p <= c.to - c.from; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    const auto& r = machine().detector().reading(p, 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->fnumber, c.from + p);
    EXPECT_NEAR(r->frequency_hz, app::sounding_hertz(static_cast<float>(c.from + p), app::oc),
                1e-9);
    ASSERT_TRUE(r->has_values);
    ASSERT_TRUE(r->phase_deg.has_value());
    if (r->level_db < -80) continue;
    ++checked;
    worst.db = std::max(worst.db, off(*r).db);
    worst.degrees = std::max(worst.degrees, off(*r).degrees);
  }
  EXPECT_GT(checked, (c.to - c.from) / 2);
  EXPECT_LT(worst.db, 0.05);
  EXPECT_LT(worst.degrees, 0.5);
}

// At the default hold (1 ms and the reading's time) a resonant chain has not
// settled when the tone moves on: every point that lies further than 0.05 dB
// or 0.5 degrees off says so, and the demo's chain stays within 0.1 dB and
// a degree.
TEST_P(DetectorThrough, AtTheDefaultHoldAPointThatHadNotSettledSaysSo) {
  const ChainCase& c = GetParam();
  multi_sweep(machine(), c.from, c.to, c.item, 1);
  int unsettled = 0;
  for (int p = 0; p <= c.to - c.from; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    const auto& r = machine().detector().reading(p, 0);
    ASSERT_TRUE(r && r->has_values);
    const Off o = off(*r);
    if (!r->settled) {
      ++unsettled;
    } else if (r->periods >= 2) {
      EXPECT_LT(o.db, 0.05);
      EXPECT_LT(o.degrees, 0.5);
    }
    if (std::string(c.dut) == "highpass:200,lowpass:3000:2") {
      EXPECT_LT(o.db, 0.1);
      EXPECT_LT(o.degrees, 1.0);
    }
  }
  if (std::string(c.dut).starts_with("bandpass") || std::string(c.dut).starts_with("notch")) {
    EXPECT_GT(unsettled, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, DetectorThrough,
                         testing::Values(ChainCase{"bandpass:1000:3", 4, 150, 700},
                                         ChainCase{"lowpass:2000:5,gain:-14", 5, 200, 500},
                                         ChainCase{"notch:1000:4", 4, 250, 420},
                                         ChainCase{"peak:3000:1:-10,gain:-6", 5, 250, 700},
                                         ChainCase{"highpass:200,lowpass:3000:2", 2, 60, 700},
                                         ChainCase{"highpass:200,lowpass:3000:2", 5, 300, 700}));

class DetectorLow : public test::Shell {
 protected:
  DetectorLow() : Shell(config()) {}
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.dut = "highpass:30";
    return c;
  }
};

// With a 50 ms hold the points reach down to 20 Hz; a point whose stretch
// holds less than a period of its tone gets no values, never a guess.
TEST_F(DetectorLow, AFiftyMillisecondHoldReadsDownToTwentyHertz) {
  multi_sweep(machine(), 1, 120, 1, 50);  // multiplier 0.5
  int read = 0;
  for (int p = 0; p < 120; ++p) {
    SCOPED_TRACE("point " + std::to_string(p));
    const auto& r = machine().detector().reading(p, 0);
    ASSERT_TRUE(r.has_value());
    if (r->periods < 1) {
      EXPECT_FALSE(r->has_values);
      EXPECT_FALSE(r->phase_deg.has_value());
      continue;
    }
    ASSERT_TRUE(r->has_values);
    if (r->frequency_hz < 20) continue;
    ++read;
    const Complex h = response("highpass:30", r->frequency_hz);
    EXPECT_NEAR(r->gain_db, 20 * std::log10(std::abs(h)), 0.05);
    EXPECT_NEAR(std::remainder(*r->phase_deg - std::arg(h) * 180 / std::numbers::pi, 360.0), 0,
                0.5);
  }
  EXPECT_GT(read, 60);
  EXPECT_FALSE(machine().detector().reading(0, 0)->has_values) << "0.38 Hz in 50 ms";
}

}  // namespace

namespace {

class DetectorStore : public test::Shell {
 protected:
  void sweep(int from, int to) { multi_sweep(machine(), from, to); }
  const std::optional<base::PointReading>& at(int p, int column) {
    return machine().detector().reading(p, column);
  }
};

// A pass's readings go to the column it fills, the reference sweep's to a
// row of their own; marking other limits empties the graph's store, not the
// reference.
TEST_F(DetectorStore, ReadingsTakeTheirPointsPlaceAndGoWithTheStore) {
  sweep(500, 509);
  app::grt = 1;
  sweep(600, 604);
  for (int p = 0; p < 10; ++p) {
    ASSERT_TRUE(at(p, 0).has_value()) << p;
    EXPECT_EQ(at(p, 0)->fnumber, 500 + p);
  }
  EXPECT_FALSE(at(10, 0).has_value());
  for (int p = 0; p < 5; ++p) EXPECT_EQ(at(p, 1)->fnumber, 600 + p);
  EXPECT_FALSE(at(5, 1).has_value());

  app::swcor();
  ASSERT_TRUE(at(0, pc::kReferenceReadings).has_value());
  EXPECT_EQ(at(0, pc::kReferenceReadings)->fnumber, 1);
  EXPECT_EQ(at(0, pc::kReferenceReadings)->block, 7);

  app::store_afresh();
  EXPECT_FALSE(at(0, 0).has_value());
  EXPECT_FALSE(at(0, 1).has_value());
  EXPECT_TRUE(at(0, pc::kReferenceReadings).has_value());
}

}  // namespace

namespace {

namespace fs = std::filesystem;

class DetectorFiles : public DetectorStore {
 protected:
  static int save(const char* name) {
    std::snprintf(app::BUF, sizeof app::BUF, "%s", name);
    return app::SAVE();
  }
  static int load(const char* name) {
    std::snprintf(app::BUF, sizeof app::BUF, "%s", name);
    return app::LOAD();
  }
  std::vector<std::optional<base::PointReading>> column(int c, int n) {
    std::vector<std::optional<base::PointReading>> out;
    for (int p = 0; p < n; ++p) out.push_back(at(p, c));
    return out;
  }

  test::InTempDir in_temp_dir_;
};

// A save writes the readings beside the file, and a load of it brings them
// back; one of another save, a broken one or none leaves the store without
// readings, the first two with a line on standard error.
TEST_F(DetectorFiles, ASaveKeepsTheReadingsAndALoadTakesThemBack) {
  sweep(500, 520);
  const auto saved = column(0, 21);
  ASSERT_EQ(save("run1"), 1);
  ASSERT_TRUE(fs::exists("run1.json"));
  app::store_afresh();
  ASSERT_FALSE(at(0, 0).has_value());
  testing::internal::CaptureStderr();
  ASSERT_EQ(load("run1.snv"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(column(0, 21), saved);

  const struct {
    const char* what;
    std::function<void()> spoil;
    const char* says;  // what the line on standard error begins with; "" for none
  } cases[] = {
      {"a companion of another save",
       [] {
         // A level of the store changed, as a later save of another sweep would.
         std::fstream f("run1.snv", std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(1000);
         f.put('\x01');
       },
       "sonovia: run1.json: stale"},
      {"a broken companion", [] { std::ofstream("run1.json") << "{\"format\": 3"; },
       "sonovia: run1.json: not a companion file"},
      {"no companion", [] { fs::remove("run1.json"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(save("run1"), 1);
    c.spoil();
    testing::internal::CaptureStderr();
    ASSERT_EQ(load("run1.snv"), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.says ? 1 : 0) << said;
    EXPECT_FALSE(at(0, 0).has_value());
  }
}

// A companion that cannot be written leaves the measurement saved and says
// so in one line.
TEST_F(DetectorFiles, ACompanionThatCannotBeWrittenLeavesTheSaveStanding) {
  sweep(500, 505);
  fs::create_directory("run2.json");
  testing::internal::CaptureStderr();
  EXPECT_EQ(save("run2"), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("sonovia: run2.json", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(fs::file_size("run2.snv"), 7012u);
}

}  // namespace

namespace {

// The converter's full scale in its steps, the unit of cubic and clip.
constexpr double kFullScaleSteps = 128;

class DetectorDevice : public test::Shell, public testing::WithParamInterface<const char*> {
 protected:
  DetectorDevice() : Shell(config()) {}
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.dut = GetParam();
    return c;
  }
  // A pass at multiplier 4 (about 300 Hz to 3 kHz), 20 ms a point.
  std::vector<base::PointReading> sweep(int from, int to) {
    multi_sweep(machine(), from, to, 4, 20);
    std::vector<base::PointReading> out;
    for (int p = 0; p <= to - from; ++p) {
      const auto& r = machine().detector().reading(p, 0);
      EXPECT_TRUE(r && r->has_values) << "point " << p;
      if (r && r->has_values) out.push_back(*r);
    }
    EXPECT_EQ(out.size(), static_cast<std::size_t>(to - from + 1));
    return out;
  }
  // The device's input at a point, in full-scale units: the line out's
  // level (its gain taken back out of the reading's level).
  static double input_amplitude(const base::PointReading& r) {
    return 127 * std::pow(10.0, (r.level_db - r.gain_db) / 20) / kFullScaleSteps;
  }
};

class DetectorCubic : public DetectorDevice {};

// y = x + A x^3 of x = a cos wt: its third harmonic is A a^3 / 4 against a
// fundamental of a + 3 A a^3 / 4; it makes no even harmonics, so the second
// and fourth stay at the chip's own tone's.
TEST_P(DetectorCubic, TheThirdHarmonicIsTheClosedFormsAndTheEvenOnesTheTones) {
  const double a_term = std::stod(std::string(GetParam()).substr(6));
  for (const base::PointReading& r : sweep(300, 330)) {
    SCOPED_TRACE(std::to_string(r.frequency_hz) + " Hz");
    const double a = input_amplitude(r);
    const double h1 = a + 3 * a_term * a * a * a / 4, h3 = std::abs(a_term) * a * a * a / 4;
    ASSERT_TRUE(r.harmonics_db[1].has_value());
    EXPECT_NEAR(*r.harmonics_db[1], 20 * std::log10(h3 / h1), 0.3);
    ASSERT_TRUE(r.stimulus_thd_db.has_value());
    for (int k : {0, 2}) {
      ASSERT_TRUE(r.harmonics_db[k].has_value());
      EXPECT_LT(*r.harmonics_db[k], *r.stimulus_thd_db + 3) << "harmonic " << k + 2;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, DetectorCubic, testing::Values("cubic:0.5", "cubic:-0.3"));

class DetectorClip : public DetectorDevice {};

// Harmonic k of a sine of amplitude a clipped at +-level: its Fourier sine
// coefficient, by the midpoint rule over a period.
double clipped(double a, double level, int k) {
  constexpr int kSteps = 200000;
  double sum = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double t = 2 * std::numbers::pi * (i + 0.5) / kSteps;
    sum += std::clamp(a * std::sin(t), -level, level) * std::sin(k * t);
  }
  return 2 * sum / kSteps;
}

// A hard clip's THD (harmonics 2 to 5) is its Fourier series's.
TEST_P(DetectorClip, TheDistortionIsTheClippedSinesFourierSeries) {
  const double level = std::stod(std::string(GetParam()).substr(5));
  for (const base::PointReading& r : sweep(300, 320)) {
    SCOPED_TRACE(std::to_string(r.frequency_hz) + " Hz");
    const double a = input_amplitude(r);
    const double h1 = clipped(a, level, 1), h3 = clipped(a, level, 3), h5 = clipped(a, level, 5);
    ASSERT_TRUE(r.thd_db.has_value());
    EXPECT_NEAR(*r.thd_db, 20 * std::log10(std::hypot(h3, h5) / std::abs(h1)), 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, DetectorClip, testing::Values("clip:0.5", "clip:0.7"));

class DetectorNoise : public DetectorDevice {};

// Gaussian noise of LSB converter steps rms is the residual's rms.
TEST_P(DetectorNoise, TheNoiseIsItsRms) {
  const double lsb = std::stod(std::string(GetParam()).substr(6));
  for (const base::PointReading& r : sweep(300, 340))
    EXPECT_NEAR(r.noise_db, 20 * std::log10(lsb / 127), 1.0) << r.frequency_hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rms, DetectorNoise, testing::Values("noise:0.5", "noise:2"));

class DetectorDelay : public DetectorDevice {};

// A pure delay turns the phase by -360 f d degrees: the phase's slope over
// the sweep is the delay's within 1 %.
TEST_P(DetectorDelay, ThePhasesSlopeIsTheDelay) {
  const double ms = std::stod(std::string(GetParam()).substr(6));
  const std::vector<base::PointReading> points = sweep(300, 900);
  // The phase unwrapped along the sweep, then its least-squares slope.
  std::vector<double> f, phase;
  double turns = 0;
  for (const base::PointReading& r : points) {
    ASSERT_TRUE(r.phase_deg.has_value());
    double p = *r.phase_deg + 360 * turns;
    if (!phase.empty() && p - phase.back() > 180) p -= 360, --turns;
    if (!phase.empty() && p - phase.back() < -180) p += 360, ++turns;
    f.push_back(r.frequency_hz);
    phase.push_back(p);
  }
  const double n = static_cast<double>(f.size());
  double sf = 0, sp = 0, sff = 0, sfp = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    sf += f[i], sp += phase[i], sff += f[i] * f[i], sfp += f[i] * phase[i];
  }
  const double slope = (n * sfp - sf * sp) / (n * sff - sf * sf);  // degrees a hertz
  EXPECT_NEAR(-slope / 360 * 1000, ms, ms * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Delays, DetectorDelay, testing::Values("delay:0.5", "delay:3.37"));

}  // namespace
