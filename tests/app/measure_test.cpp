// The level measurement and the reference correction in this process, with
// the digitizer reading a WAV file whose level changes at known device times
// (or the loopback through a chain), so each level the program stores is one
// the input made: the spike filter, the points a measuring pass writes, the
// reference sweep's factors and how the sweeps apply them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/keys.h"
#include "app/tone.h"
#include "base/event.h"
#include "fm/fmdrv.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"
#include "shell_fixture.h"

namespace {

constexpr int kRate = 1000;  // WAV samples a second: one a millisecond

// A stretch of the input at one level, or a square wave between two.
struct Segment {
  int level = 128, ms = 0;
  int other = -1;  // when set, the level alternates with this every 5 ms
};

std::int16_t pcm(int level) {
  return static_cast<std::int16_t>((level - 128) * 256);
}

void put(std::ofstream& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A mono 16-bit WAV file that reads `level` at the converter during each
// segment, one after the other from device time 0.
void write_wav(const std::string& path, const std::vector<Segment>& segments) {
  std::vector<std::int16_t> s;
  for (const Segment& g : segments)
    for (int i = 0; i < g.ms * kRate / 1000; ++i)
      s.push_back(pcm(g.other >= 0 && i / 5 % 2 ? g.other : g.level));
  const auto bytes = static_cast<std::uint32_t>(2 * s.size());
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, kRate, 4);
  put(out, 2 * kRate, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, bytes, 4);
  for (std::int16_t v : s) put(out, static_cast<std::uint16_t>(v), 2);
}

// The program in this process with the digitizer on a WAV file.
class WavShell : public test::Shell {
 protected:
  explicit WavShell(const std::string& path) : Shell(input(path)), path_(path) {}
  ~WavShell() override { std::remove(path_.c_str()); }

  static pc::MachineConfig input(const std::string& path) {
    pc::MachineConfig c;
    c.input = path;
    return c;
  }

 private:
  std::string path_;
};

// The loopback through `dut`.
pc::MachineConfig through(const char* dut) {
  pc::MachineConfig c;
  c.dut = dut;
  return c;
}

// Lets device time pass up to `ms` from the machine's start.
void reach(pc::Nanos now, double ms) {
  const double left = ms - static_cast<double>(now) / pc::kMillisecond;
  ASSERT_GT(left, 0) << "the test came too late for its segment";
  pc::delay(static_cast<unsigned>(left));
}

// A key with no command, waiting in the BIOS buffer: it ends a sweep.
void press_x(pc::Machine& m) {
  m.keyboard().on_event(base::KeyStroke{base::Key::Character, U'x'});
}

void multiplier(int item) {
  app::setting2->v.ssetting.sel_setting = item;
  app::OCT(app::setting2);
}

// "GraCor" as its user sets it: item 1 "Nor", item 2 "Cor".
void correction(bool on) {
  app::setting5->v.ssetting.sel_setting = on ? 2 : 1;
  app::SetCor(app::setting5);
}

// Runs `what` once, at the first service point where `when` holds.
class Once final : public pc::ServiceClient {
 public:
  Once(pc::Machine& m, std::function<bool()> when, std::function<void()> what)
      : machine_(m), when_(std::move(when)), what_(std::move(what)) {
    machine_.attach(*this);
  }
  ~Once() override { machine_.detach(*this); }
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;
  void serve(pc::Nanos) override {
    if (!done_ && when_()) {
      done_ = true;
      what_();
    }
  }

 private:
  pc::Machine& machine_;
  std::function<bool()> when_;
  std::function<void()> what_;
  bool done_ = false;
};

// ---- the level and its spike filter

// Each case: 60 ms at `before`, measured nine times to fill the ring, then
// 60 ms at `level`, measured once.
struct FilterCase {
  const char* name;
  int before, level, tel, expected;
};

const FilterCase kFilterCases[] = {
    {"156 over an average of 150 is replaced", 150, 156, 12, 150},
    {"155 over an average of 150 stays", 150, 155, 12, 155},
    {"146 under an average of 150 is replaced", 151, 146, 12, 150},
    {"147 under an average of 150 stays", 151, 147, 12, 147},
    {"at point 11 nothing is filtered", 150, 200, 11, 200},
    {"nor at the start of a pass", 150, 60, 0, 60},
    {"from point 12 on a jump is", 150, 200, 12, 155},
};
constexpr int kFilterStartMs = 100, kCaseMs = 120;
// 533.8 Hz at multiplier 1: 50 samples of about 44 us each, so the ten
// measurements of a case fit well inside its segments.
constexpr int kFastFnumber = 700;

std::vector<Segment> filter_input() {
  std::vector<Segment> v = {{128, kFilterStartMs}};
  for (const FilterCase& c : kFilterCases) {
    v.push_back({c.before, kCaseMs / 2});
    v.push_back({c.level, kCaseMs / 2});
  }
  v.push_back({20, 100, 200});  // both ways from the zero level: +72, -108
  return v;
}

class Measurement : public WavShell {
 protected:
  Measurement() : WavShell(path()) {}
  static std::string path() {
    const std::string p = probe::temp_path("levels.wav");
    write_wav(p, filter_input());
    return p;
  }
};

// The ring holds the last ten levels as measured, this one included; a
// level more than 5 above or 3 below their average is replaced by it.
TEST_F(Measurement, SpikeFilterReplacesLevelsOutsideTheRingAverage) {
  for (std::size_t k = 0; k < std::size(kFilterCases); ++k) {
    const FilterCase& c = kFilterCases[k];
    SCOPED_TRACE(c.name);
    const double from = kFilterStartMs + static_cast<double>(k) * kCaseMs;
    reach(now(), from + 5);
    app::tel = 0;
    for (int i = 0; i < 9; ++i) ASSERT_EQ(app::testsb(kFastFnumber), c.before) << "read " << i;
    reach(now(), from + kCaseMs / 2 + 5);
    app::tel = c.tel;
    EXPECT_EQ(app::testsb(kFastFnumber), c.expected);
  }
}

// The largest sample is the level: a square wave 72 up and 108 down from
// the zero level reads 200, when the samples span a period of it.
TEST_F(Measurement, LevelIsThePositivePeak) {
  reach(now(), kFilterStartMs + std::size(kFilterCases) * kCaseMs + 10);
  app::tel = 0;
  EXPECT_EQ(app::testsb(100), 200) << "500 samples, 76 Hz";
  EXPECT_EQ(app::testsb(200), 200) << "300 samples, 152 Hz";
}

// ---- the measuring pass

class MeasuringPass : public test::Shell {};

struct PassCase {
  int from, to;
  int tel;  // after the pass
  int written;
};

// A pass writes a point for each F-number, both limits included, and tel
// counts them; after point 999 it wraps to 1.
TEST_F(MeasuringPass, OnePassWritesAPointPerFNumberAndCountsThemInTel) {
  const PassCase cases[] = {{200, 203, 4, 4}, {203, 200, 4, 4}, {1, 1000, 1, 1000}};
  for (const PassCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    for (auto& point : app::gray) point[0] = 0;
    app::swstart = c.from;
    app::swstop = c.to;
    press_x(machine());
    app::swmes();
    EXPECT_EQ(app::tel, c.tel);
    // Below a few hertz the samples span part of a period only: any level
    // but the cleared 0 was written.
    for (int p = 0; p < c.written; ++p) ASSERT_NE(app::gray[p][0], 0) << "point " << p;
    if (c.written < app::kPoints) {
      EXPECT_EQ(app::gray[c.written][0], 0);
    }
    EXPECT_TRUE(pc::kbhit()) << "the key is left for the event loop";
    pc::getch();
    EXPECT_EQ(fm::FMRegs.fnumhikb[0] & 0x20, 0) << "the tone is off afterwards";
    EXPECT_EQ(app::ocgo, 1);
  }
}

// A key that comes in the middle of a pass waits for the pass's end.
TEST_F(MeasuringPass, KeyInThePassEndsTheSweepAfterItsLastPoint) {
  for (auto& point : app::gray) point[0] = 0;
  app::swstart = 100;
  app::swstop = 400;
  Once key(
      machine(), [] { return app::tel == 150; }, [&] { press_x(machine()); });
  app::swmes();
  EXPECT_EQ(app::tel, 301);
  for (int p = 0; p <= 300; ++p) ASSERT_GE(app::gray[p][0], 200) << "point " << p;
  EXPECT_TRUE(pc::kbhit());
}

// The graph sweep always fills column 0 and stops after the point in hand:
// tel is then one past the last point written.
TEST_F(MeasuringPass, GraphSweepStopsAfterThePointInHand) {
  for (auto& point : app::gray) point[0] = point[3] = 0;
  app::grt = 3;
  app::swstart = 300;
  app::swstop = 400;
  Once key(
      machine(), [] { return app::tel == 5; }, [&] { press_x(machine()); });
  app::SWgo();
  int written = 0;
  while (app::gray[written][0] != 0) ++written;
  EXPECT_GE(written, 5);
  EXPECT_LE(written, 6);
  EXPECT_EQ(app::tel, written);
  EXPECT_EQ(app::gray[0][3], 0);
  EXPECT_EQ(app::grt, 0);
  EXPECT_STREQ(app::frame7->xv_label, "SweepGraf");
  EXPECT_EQ(fm::FMRegs.fnumhikb[0] & 0x20, 0);
}

class MeasuringPassThroughLowpass : public test::Shell {
 protected:
  MeasuringPassThroughLowpass() : Shell(through("lowpass:1500")) {}
};

// Under a lowpass the levels fall with the frequency: a downward pass holds
// the upward one's levels in the opposite order.
TEST_F(MeasuringPassThroughLowpass, DownwardPassStartsItsPointsAtTheUpperLimit) {
  constexpr int kLow = 300, kHigh = 1000, kN = kHigh - kLow + 1;
  multiplier(4);  // 915 Hz to 3 kHz
  app::swstart = kLow;
  app::swstop = kHigh;
  press_x(machine());
  app::swmes();
  pc::getch();
  std::vector<int> up;
  for (int p = 0; p < kN; ++p) up.push_back(app::gray[p][0]);
  ASSERT_GT(up.front(), up.back() + 30) << "the levels fall along the pass";
  app::swstart = kHigh;
  app::swstop = kLow;
  press_x(machine());
  app::swmes();
  EXPECT_EQ(app::tel, kN);
  // The spike filter lags the other way on the way down: a level or two.
  for (int p = 12; p < kN; ++p) ASSERT_NEAR(app::gray[p][0], up[kN - 1 - p], 2) << "point " << p;
}

// ---- refusals

struct RefusalCase {
  const char* name;
  void (*run)();
};

const RefusalCase kSweeps[] = {
    {"multi-sweep pass", [] { app::swmes(); }},
    {"graph sweep", [] { app::SWgo(); }},
    {"reference sweep", [] { app::swcor(); }},
};

class MeasureRefusal : public test::Shell {
 protected:
  // The tone never sounded and the store, the count and the limits stayed.
  void expect_untouched() {
    EXPECT_EQ(app::swstart, 300);
    EXPECT_EQ(app::swstop, 310);
    EXPECT_EQ(app::tel, 1);
    EXPECT_EQ(app::gray[0][0], 0);
    EXPECT_EQ(app::COR[20], 1.0f);
    EXPECT_EQ(fm::FMRegs.fnumhikb[0] & 0x20, 0);
    EXPECT_EQ(app::frame7->v.sframe.mapped, 0);
  }
};

// With 30000 bytes of free heap or less no sweep starts: the notice says so.
TEST_F(MeasureRefusal, TooLittleHeapLeavesEverythingButTheNotice) {
  app::swstart = 300;
  app::swstop = 310;
  void* block = pc::farmalloc(pc::coreleft() - 30000 - pc::kHeapHeaderBytes);
  ASSERT_NE(block, nullptr);
  ASSERT_LE(pc::coreleft(), 30000u);
  std::string notices;
  for (const RefusalCase& c : kSweeps) {
    SCOPED_TRACE(c.name);
    c.run();
    expect_untouched();
    notices += "te weinig geheugen !! \r\n";
    EXPECT_EQ(pane_text(app::tty1), notices);
  }
  pc::farfree(block);
}

// Equal limits measure nothing and release the multiplier lock.
TEST_F(MeasureRefusal, EqualLimitsMeasureNothingAndReleaseTheLock) {
  for (const RefusalCase& c : {kSweeps[0], kSweeps[1]}) {
    SCOPED_TRACE(c.name);
    app::swstart = app::swstop = 300;
    app::swda = 1;
    app::ocgo = 0;
    c.run();
    EXPECT_EQ(app::ocgo, 1);
    EXPECT_EQ(app::swda, 0);
    EXPECT_EQ(app::tel, 1);
    EXPECT_EQ(app::gray[0][0], 0);
    EXPECT_EQ(fm::FMRegs.fnumhikb[0] & 0x20, 0);
  }
}

// ---- the reference sweep and the correction

// 200 for the first 4 s, in which the reference point is measured; 160 for
// the rest of the reference sweep (about 11.4 s) and what follows it; 250
// from 24 s.
constexpr int kBefore = 200, kAfter = 160, kLoud = 250;
constexpr int kF8 = toolkit::kExtendedKey + 0x42;  // the key's event code
constexpr double kLoudFromMs = 24000;

class ReferenceSweep : public WavShell {
 protected:
  ReferenceSweep() : WavShell(path()) {}
  static std::string path() {
    const std::string p = probe::temp_path("reference.wav");
    write_wav(p, {{kBefore, 4000}, {kAfter, 20000}, {kLoud, 16000}});
    return p;
  }

  // One pass, its stopping key already waiting. At multiplier 32 table
  // position i is F-number i.
  void pass32(int from, int to) {
    app::swstart = from;
    app::swstop = to;
    press_x(machine());
    app::swmes();
    pc::getch();
  }
  int point(int p) const { return app::gray[p][0]; }
  // The reference sweep's own levels: point p is F-number p + 1 of block 7.
  static int reference(int p) { return app::refgray[p]; }
};

// F8 turns the correction on and off as "GraCor" shows it; with no
// reference sweep yet every factor is 1 and the levels stay as measured.
TEST_F(ReferenceSweep, CorrectionBeforeAnyReferenceSweepChangesNothing) {
  toolkit::ie_code = kF8;
  app::Keys();
  EXPECT_EQ(app::COr, 1);
  EXPECT_EQ(app::setting5->v.ssetting.sel_setting, 2);
  app::swstart = 200;
  app::swstop = 300;
  press_x(machine());
  app::swmes();
  pc::getch();
  for (int p = 0; p <= 100; ++p) ASSERT_EQ(point(p), kBefore) << "point " << p;
  toolkit::ie_code = kF8;
  app::Keys();
  EXPECT_EQ(app::COr, 0);
  EXPECT_EQ(app::setting5->v.ssetting.sel_setting, 1);
}

// The factors are ratios of the signals, the levels above the zero of 128.
TEST_F(ReferenceSweep, FactorsAreTheReferenceSignalOverEachPointsSignal) {
  app::swcor();
  ASSERT_EQ(reference(20), kBefore) << "500 Hz: point 20, F-number 21 at block 7";
  int before = 0, after = 0;
  for (int i = 1; i <= 997; ++i) {
    if (reference(i) == kBefore) {
      ++before;
      EXPECT_EQ(app::COR[i], 1.0f) << i;
    } else if (reference(i) == kAfter) {
      ++after;
      EXPECT_EQ(app::COR[i], 2.25f) << "200 - 128 over 160 - 128 at " << i;
    } else {
      EXPECT_FLOAT_EQ(app::COR[i] * static_cast<float>(reference(i) - 128), kBefore - 128) << i;
    }
  }
  EXPECT_GT(before, 100);
  EXPECT_GT(after, 500);
  EXPECT_EQ(app::COR[0], 1.0f) << "positions 0 and 999 are not computed";
  EXPECT_EQ(app::COR[999], 1.0f);
  // F-number 998 went to point 997: position 998 has no level of its own
  // and takes its neighbour's factor.
  EXPECT_EQ(app::COR[998], app::COR[997]);
}

// An input that falls silent below the zero level after 4 s: the points
// measured at 0, with no signal, are divided as if their signal were 1.
class SilencedReference : public WavShell {
 protected:
  SilencedReference() : WavShell(path()) {}
  static std::string path() {
    const std::string p = probe::temp_path("silenced.wav");
    write_wav(p, {{kBefore, 4000}, {0, 40000}});
    return p;
  }
};

TEST_F(SilencedReference, AStoredZeroCountsAsOne) {
  app::swcor();
  int zeros = 0;
  for (int i = 1; i <= 997; ++i) {
    if (app::refgray[i] != 0) continue;
    ++zeros;
    EXPECT_EQ(app::COR[i], static_cast<float>(kBefore - 128)) << i;
  }
  EXPECT_GT(zeros, 100);
}

TEST_F(ReferenceSweep, PositionWithoutALevelOfItsOwnIgnoresAStalePoint) {
  app::gray[998][0] = 7;
  app::swcor();
  EXPECT_EQ(app::COR[998], app::COR[997]);
}

TEST_F(ReferenceSweep, SweepLeavesLimitsCorrectionOffAndTheGeneratorAsItWas) {
  multiplier(3);  // block 3, 880 Hz
  correction(true);
  app::swcor();
  EXPECT_EQ(app::swstart, 1);
  EXPECT_EQ(app::swstop, 999);
  EXPECT_EQ(app::tel, 1) << "the store starts afresh over the new limits";
  EXPECT_EQ(app::grt, 0);
  EXPECT_EQ(app::COr, 0);
  EXPECT_EQ(app::setting5->v.ssetting.sel_setting, 1) << "GraCor shows Nor";
  EXPECT_EQ(fm::FMRegs.fnumlow[0], 577 & 0xFF);
  EXPECT_EQ(fm::FMRegs.fnumhikb[0], 3 << 2 | 577 >> 8) << "block 3, keyed off";
  EXPECT_EQ(app::oc, 2.0f);
  EXPECT_EQ(app::discolor, 10);
  EXPECT_EQ(app::ocgo, 1);
  EXPECT_EQ(app::frame4->v.sframe.mapped, 0);
}

// Upward, the factor follows the frequency; downward the first (highest)
// one serves every point, since the table position never moves down.
TEST_F(ReferenceSweep, DownwardSweepUsesTheFactorOfItsFirstPoint) {
  app::swcor();
  ASSERT_EQ(app::COR[100], 1.0f);
  ASSERT_EQ(app::COR[900], 2.25f);
  multiplier(7);
  correction(true);
  pass32(100, 900);
  EXPECT_EQ(point(0), kAfter);
  EXPECT_EQ(point(800), kBefore) << "128 + 32 x 2.25";
  pass32(900, 100);
  for (int p = 0; p <= 800; ++p) ASSERT_EQ(point(p), kBefore) << "point " << p;
}

// Every pass of a multi-sweep climbs the table from its start, as each
// wrap of the continuous sweep does: the second pass takes the factors the
// first one took, point for point.
TEST_F(ReferenceSweep, EveryPassOfAMultiSweepTakesTheFactorsOfItsOwnPoints) {
  app::swcor();
  multiplier(7);
  correction(true);
  app::swstart = 100;
  app::swstop = 900;
  std::vector<int> first;
  Once key(
      machine(),
      [&] {
        if (first.empty() && app::tel == 801)
          for (int p = 0; p <= 800; ++p) first.push_back(point(p));
        return !first.empty() && app::tel == 10;
      },
      [&] { press_x(machine()); });
  app::swmes();
  pc::getch();
  ASSERT_EQ(first.size(), 801u) << "the first pass was seen whole";
  EXPECT_EQ(first[0], kAfter);
  EXPECT_EQ(first[800], kBefore) << "128 + 32 x 2.25";
  for (int p = 0; p <= 800; ++p) ASSERT_EQ(point(p), first[p]) << "point " << p;
}

// A byte holds the level: 128 + 122 x 2.25 is stored as full scale.
TEST_F(ReferenceSweep, CorrectedLevelPastFullScaleIsStoredAsFullScale) {
  app::swcor();
  multiplier(7);
  correction(true);
  reach(now(), kLoudFromMs + 100);
  pass32(700, 900);
  for (int p = 0; p <= 200; ++p) ASSERT_EQ(point(p), 255) << "point " << p;
  pass32(100, 150);
  EXPECT_EQ(point(50), kLoud) << "a factor of 1 leaves it";
}

// F-number 1023 at multiplier 32 reads 24963 Hz, past position 999
// (24378 Hz): the search stops there and its factor, 1, applies.
TEST_F(ReferenceSweep, FrequencyPastTheTableTakesItsLastFactor) {
  app::swcor();
  multiplier(7);
  correction(true);
  app::tel = 0;
  EXPECT_EQ(app::testsb(990), kBefore);
  EXPECT_EQ(app::testsb(1023), kAfter);
}

// A reference frequency past the reference's last point (24800 Hz would be
// point 1016) takes that point, 997 (F-number 998); a level a measurement
// file left in the store's point 999 plays no part.
TEST_F(ReferenceSweep, ReferenceFrequencyPastTheLastPointTakesThatPoint) {
  app::gray[999][0] = 7;
  app::ijkfreq = 24800.0f;
  app::swcor();
  EXPECT_EQ(app::COR[997], 1.0f);
  for (int i = 1; i <= 997; ++i)
    ASSERT_FLOAT_EQ(app::COR[i] * static_cast<float>(reference(i) - 128), reference(997) - 128)
        << i;
}

// The reference's levels never enter the store. Its limits, F-numbers 1 to
// 999, replace the user's: sweeps measured over others are gone (seven of
// them here, grt 7); a store measured over 1 to 999 keeps all it holds.
TEST_F(ReferenceSweep, ReferenceKeepsTheStoreOnlyOverItsOwnLimits) {
  app::swstart = 200;
  app::swstop = 203;
  for (int k = 0; k < 7; ++k) {
    press_x(machine());
    app::meetmul();
    pc::getch();
  }
  ASSERT_EQ(app::grt, 7);
  ASSERT_EQ(app::gray[0][6], kBefore);
  app::swcor();
  EXPECT_EQ(app::grt, 0);
  EXPECT_EQ(app::tel, 1);
  for (const auto& p : app::gray)
    for (unsigned char level : p) ASSERT_EQ(level, 0);
  EXPECT_EQ(app::COR[600], 2.25f);

  // As a file measured over 1 to 999 leaves the store.
  for (auto& p : app::gray) std::fill(std::begin(p), std::end(p), 7);
  app::grt = 7;
  app::tel = 999;
  app::swcor();
  EXPECT_EQ(app::grt, 7);
  EXPECT_EQ(app::tel, 999);
  for (const auto& p : app::gray)
    for (unsigned char level : p) ASSERT_EQ(level, 7);
  EXPECT_GE(reference(600), kAfter);
}

// Through a flat chain every factor is near 1, within a level or four of the
// signal of 100, where 50 direct samples still catch the crest of the tone
// (up to about 16 kHz); above it within some 40 levels.
class FlatReferenceSweep : public test::Shell {};

TEST_F(FlatReferenceSweep, FactorsOfAFlatChainAreNearOne) {
  app::swcor();
  for (int i = 1; i <= 650; ++i) ASSERT_NEAR(app::COR[i], 1.0f, 0.05f) << i;
  for (int i = 651; i <= 997; ++i) ASSERT_NEAR(app::COR[i], 1.0f, 0.65f) << i;
}

// The reference point of 500 Hz is point 20: under a highpass the levels
// rise along the sweep, and the factor is 1 there and only there.
class HighpassReferenceSweep : public test::Shell {
 protected:
  HighpassReferenceSweep() : Shell(through("highpass:700")) {}
};

TEST_F(HighpassReferenceSweep, FiveHundredHertzIsPointTwenty) {
  app::swcor();
  ASSERT_LT(app::refgray[19], app::refgray[20]);
  ASSERT_LT(app::refgray[20], app::refgray[21]);
  EXPECT_EQ(app::COR[20], 1.0f);
  EXPECT_GT(app::COR[19], 1.0f);
  EXPECT_LT(app::COR[21], 1.0f);
}

}  // namespace
