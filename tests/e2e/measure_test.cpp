// Level measurements as the user starts them, headless through the real
// event loop: in the port trace every measurement is a run of DSP direct-
// input commands (20h at 22Ch) after the F-number it measures, so the trace
// shows how many samples each point took, which points a sweep measured and
// where a key ended it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "port_trace.h"

namespace {

using e2e::kAfterTitle;
using e2e::keys;
using e2e::mark;
using e2e::repeat;
using e2e::save_graph;

const std::vector<std::string> kTraced = {"--trace-ports", "trace.txt"};

// One F-number set on voice 1 while it was keyed, and the direct samples
// taken before the next set.
struct Point {
  int fnumber = 0, block = 0, samples = 0;
};

// The sets of a stretch in which voice 1 was keyed on; `ended` tells
// whether it was keyed off again before the program's stop.
struct Keyed {
  std::vector<Point> sets;
  bool ended = false;
};

// Every such stretch, in order.
std::vector<Keyed> keyed_stretches(const probe::PortTrace& t) {
  std::vector<Keyed> all;
  Keyed k;
  bool keyed = false, low_pending = false;
  int index = -1, low = 0;
  const long stop = t.stop_us();
  for (const probe::PortWrite& w : t.writes) {
    if (stop >= 0 && w.time_us >= stop) break;
    if (w.port == 0x388) index = w.value;
    if (w.port == 0x22C && w.value == 0x20 && keyed && !k.sets.empty()) ++k.sets.back().samples;
    if (w.port != 0x389) continue;
    if (index == 0xA0) {
      low = w.value;
      low_pending = true;
    }
    if (index != 0xB0) continue;
    const bool on = (w.value & 0x20) != 0;
    if (keyed && !on) {
      k.ended = true;
      all.push_back(k);
      k = {};
    }
    keyed = on;
    if (keyed && low_pending) k.sets.push_back({low | (w.value & 3) << 8, (w.value >> 2) & 7, 0});
    low_pending = false;
  }
  if (!k.sets.empty()) all.push_back(k);
  return all;
}

Keyed first_keyed(const probe::PortTrace& t) {
  const std::vector<Keyed> all = keyed_stretches(t);
  return all.empty() ? Keyed{} : all.front();
}

// The sets after which samples were taken: the points measured.
std::vector<Point> measured(const Keyed& k) {
  std::vector<Point> out;
  for (const Point& p : k.sets)
    if (p.samples > 0) out.push_back(p);
  return out;
}

// From 440 Hz with FS 100, 20 and 1: 99 Hz, F-number 129 (98.4 Hz); three
// steps up, 102 Hz, F-number 133. F-numbers 131 and 132 read 99.9 and
// 100.7 Hz: the 100 Hz boundary lies between them.
const std::string kTo129 = keys("Right Right Right Right Right Down Down Down Left Down Down " +
                                repeat("Left", 4) + "Down");
const std::string kUp129To133 = kTo129 + mark("F2") + keys("Up Up Up") + mark("F3");
const std::string kDown133To129 = kTo129 + mark("F3") + keys("Up Up Up") + mark("F2");
// 499 Hz, F-number 654; two steps up, 501 Hz, F-number 656: they read
// 498.7, 499.5 and 500.2 Hz at multiplier 1.
const std::string kTo654 =
    keys("Right Right Right Right Right Up Left Down Down " + repeat("Left", 4) + "Down");
const std::string kUp654To656 = kTo654 + mark("F2") + keys("Up Up") + mark("F3");
// At multiplier 4: 250 Hz, F-number 327, and a step of 1 up, 251 Hz, F-number
// 329; 328 reads 1000.5 Hz, truncated 1000.
const std::string kTo327 = keys("Right Right Right Right Right Down Down Left Left Up");
const std::string kUp327To329 =
    keys("3") + kTo327 + mark("F2") + keys("Left Left Left Up") + mark("F3");

// "x" is no command: it ends a sweep and does nothing else.
std::string go(const char* key, int key_after_ms) {
  return "key " + std::string(key) + "\nwait " + std::to_string(key_after_ms) +
         "\nkey x\nwait 1000\n";
}

struct CountCase {
  const char* name;
  std::string limits;
  std::vector<Point> pass;  // F-number, block, samples of each point of one pass
};

// 500 samples below 100 Hz, 300 below 500 Hz, 50 from there, by the
// frequency the F-number reads at the user's multiplier.
TEST(Measure, SampleCountFollowsTheFrequencyOfEachPoint) {
  const CountCase cases[] = {
      {"98 to 101 Hz",
       kUp129To133,
       {{129, 2, 500}, {130, 2, 500}, {131, 2, 500}, {132, 2, 300}, {133, 2, 300}}},
      {"the same downward",
       kDown133To129,
       {{133, 2, 300}, {132, 2, 300}, {131, 2, 500}, {130, 2, 500}, {129, 2, 500}}},
      {"498 to 500 Hz", kUp654To656, {{654, 2, 300}, {655, 2, 300}, {656, 2, 50}}},
      {"997 to 1003 Hz at multiplier 4", kUp327To329, {{327, 4, 50}, {328, 4, 50}, {329, 4, 50}}},
      {"249 to 250 Hz at multiplier 0.5",
       keys("`") + kUp654To656,
       {{654, 1, 300}, {655, 1, 300}, {656, 1, 300}}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The key comes while the first pass runs: that pass is the only one.
    e2e::ScriptRun run(kAfterTitle + c.limits + go("Alt-M", 10), kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const Keyed k = first_keyed(probe::read_trace(run.file("trace.txt")));
    EXPECT_TRUE(k.ended) << "keyed off when the sweep ended";
    ASSERT_EQ(k.sets.size(), c.pass.size()) << "one whole pass, both limits measured";
    for (std::size_t i = 0; i < c.pass.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_EQ(k.sets[i].fnumber, c.pass[i].fnumber);
      EXPECT_EQ(k.sets[i].block, c.pass[i].block);
      EXPECT_EQ(k.sets[i].samples, c.pass[i].samples);
    }
  }
}

struct PassCase {
  const char* name;
  std::string limits;
  int key_after_ms;
  std::vector<int> pass;
};

// However late the key comes, the multi-sweep stops at the end of a pass;
// every pass measures each F-number from the start to the stop once.
TEST(Measure, MultiSweepRunsWholePassesInEitherDirection) {
  const PassCase cases[] = {
      {"upward, key at once", kUp654To656, 10, {654, 655, 656}},
      {"upward, key in a later pass", kUp654To656, 150, {654, 655, 656}},
      {"downward, key in a later pass", kDown133To129, 250, {133, 132, 131, 130, 129}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.limits + go("Alt-M", c.key_after_ms), kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const Keyed k = first_keyed(probe::read_trace(run.file("trace.txt")));
    ASSERT_TRUE(k.ended);
    const std::vector<Point> m = measured(k);
    ASSERT_EQ(m.size(), k.sets.size()) << "every F-number set is measured";
    const std::size_t n = c.pass.size();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.size() % n, 0u) << "the last pass ran to its end";
    if (c.key_after_ms > 100) {
      EXPECT_GT(m.size(), n) << "the key came after the first pass";
    }
    for (std::size_t i = 0; i < m.size(); ++i)
      ASSERT_EQ(m[i].fnumber, c.pass[i % n]) << "point " << i;
  }
}

// The graph sweep measures each step as soon as it is set: the first pass
// starts one step past the start, every wrap measures the start itself, the
// stop is never measured, and a key ends it after the point in hand.
TEST(Measure, GraphSweepMeasuresEveryStepAndStopsAtTheKey) {
  {
    SCOPED_TRACE("key at once");
    e2e::ScriptRun run(kAfterTitle + kUp129To133 + go("F10", 10), kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const Keyed k = first_keyed(probe::read_trace(run.file("trace.txt")));
    ASSERT_TRUE(k.ended);
    const std::vector<Point> m = measured(k);
    ASSERT_EQ(m.size(), 1u) << "the multi-sweep would have run its whole pass of five";
    EXPECT_EQ(m[0].fnumber, 130);
    EXPECT_EQ(m[0].samples, 500);
  }
  {
    SCOPED_TRACE("key after some passes");
    e2e::ScriptRun run(kAfterTitle + kUp129To133 + go("F10", 400), kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const Keyed k = first_keyed(probe::read_trace(run.file("trace.txt")));
    ASSERT_TRUE(k.ended);
    const std::vector<Point> m = measured(k);
    ASSERT_GT(m.size(), 8u);
    const int cycle[] = {130, 131, 132, 129};
    const int samples[] = {500, 500, 300, 500};
    for (std::size_t i = 0; i < m.size(); ++i) {
      ASSERT_EQ(m[i].fnumber, cycle[i % 4]) << "point " << i;
      ASSERT_EQ(m[i].samples, samples[i % 4]) << "point " << i;
    }
    // Each step sets the F-number it holds, then the next one, which it
    // measures: one set in two is measured.
    EXPECT_EQ(k.sets.size(), 2 * m.size());
  }
}

// F7 plays F-numbers 1 to 998 at block 7 whatever key comes, each measured
// with the sample count of the user's multiplier (1 here), and leaves the
// voice at the generator's F-number and block, keyed off.
TEST(Measure, ReferenceSweepRunsThroughAllPointsAtBlockSeven) {
  e2e::ScriptRun run(kAfterTitle + go("F7", 100) + "wait 12000\n", kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  const Keyed k = first_keyed(t);
  ASSERT_TRUE(k.ended);
  ASSERT_EQ(k.sets.size(), 998u) << "the key did not stop it";
  for (std::size_t i = 0; i < k.sets.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const int samples = n <= 131 ? 500 : n <= 655 ? 300 : 50;
    ASSERT_EQ(k.sets[i].fnumber, n);
    ASSERT_EQ(k.sets[i].block, 7) << "F-number " << n;
    ASSERT_EQ(k.sets[i].samples, samples) << "F-number " << n;
  }
  const probe::Voice v = probe::voice1(t);
  EXPECT_EQ(v.fnumber, 577);
  EXPECT_EQ(v.block, 2);
  EXPECT_FALSE(v.keyed);
}

// The levels of sweep `column` in a saved measurement file, as many as the
// file's count of points.
std::vector<int> saved_levels(const std::string& path, int column) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> levels;
  if (b.size() != 7012) return levels;
  const int points = b[4] | b[5] << 8;
  for (int p = 0; p < points; ++p) levels.push_back(b[12 + 7 * p + column]);
  return levels;
}

// The largest and smallest signal over a sweep, the levels above the zero of
// 128, in dB apart.
double spread_db(const std::vector<int>& levels) {
  const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
  if (*low <= 128) return INFINITY;
  return 20 * std::log10(static_cast<double>(*high - 128) / (*low - 128));
}

// At multiplier 8 (key 4), F-number 327 to 773: 2 kHz to 4.7 kHz, 447
// points about a band-pass at 3 kHz that is some 6 dB down at both ends.
// Alt-F at the start's 3.5 kHz takes the reference there, in the band.
const std::string kToBand = keys("4 Alt-F", 300);
const std::string kBand = keys("Right Right Right Right Right Down Down Left Left Up") +
                          mark("F2") + keys("Right Right Up Up Up Left Up Up") + mark("F3");
const std::vector<std::string> kBandPass = {"--dut", "bandpass:3000:2"};

// A reference taken at one level corrects a measurement at any other: the
// band-pass comes out as flat 12 dB below or above its reference as at the
// reference's own level (within 2.5 dB: the table's points lie 24 Hz apart,
// and a signal of 20 above the zero reads to a step). Factors of the levels
// with their zero of 128 left in would leave it 9 dB and 4.5 dB apart.
TEST(Measure, CorrectionTakenAtOneLevelHoldsAtAnother) {
  const struct {
    const char* name;
    std::string before_reference, after_reference;
    bool corrected;
  } cases[] = {
      {"uncorrected, the band-pass as it is", "", "", false},
      {"at the reference's level", "", "", true},
      {"12 dB below the reference", "", repeat("-", 16), true},
      {"12 dB above the reference", repeat("-", 16), repeat("+", 16), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script =
        kAfterTitle + kToBand + keys(c.before_reference) + "key F7\nwait 6000\n" +
        keys(c.after_reference) + (c.corrected ? keys("F8") : "") + kBand +
        "key Alt-M\nwait 100\nkey x\nwait 2500\n" + keys("F9", 300) + save_graph("band");
    e2e::ScriptRun run(script, kBandPass);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const std::vector<int> levels = saved_levels(run.file("band.snv"), 0);
    ASSERT_EQ(levels.size(), 447u);
    const double spread = spread_db(levels);
    if (c.corrected) {
      EXPECT_LT(spread, 2.5);
    } else {
      EXPECT_GT(spread, 5.0);
    }
  }
}

// At multiplier 32 from 305 Hz with FS 100, 20, 10 and 5: F-number 399
// (9.7 kHz); up to 755 Hz, F-number 990 (24.2 kHz): 592 points, the last
// near the chip's Nyquist, where the chain below has all but cut the tone.
const std::string kTo399 =
    keys("6 Right Right Right Right Right Down Left Down Left Down Left Down", 100);
const std::string kHigh = kTo399 + mark("F2") +
                          keys("Right Right Right Up Up Up Up Left Up Up Left Up", 100) +
                          mark("F3");

// Corrected, every pass of a multi-sweep takes the factors of its own
// points: a multi-sweep that ran two passes stores what one pass does. A
// second pass that kept the factor of the first pass's end, as large as the
// chain's loss at 24 kHz, would read full scale wherever it had a signal.
TEST(Measure, CorrectionHoldsInEveryPassOfAMultiSweep) {
  const std::string script = kAfterTitle + keys("6", 100) + "key F7\nwait 12000\n" + keys("F8") +
                             kHigh + "key Alt-M\nwait 100\nkey x\nwait 3000\n" +
                             "key Alt-M\nwait 3000\nkey x\nwait 3000\n" + keys("F9", 300) +
                             save_graph("passes");
  std::vector<std::string> args = kTraced;
  args.insert(args.end(), {"--dut", "lowpass:20000"});
  e2e::ScriptRun run(script, args);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const std::vector<Keyed> k = keyed_stretches(probe::read_trace(run.file("trace.txt")));
  ASSERT_EQ(k.size(), 3u) << "the reference and two multi-sweeps";
  ASSERT_EQ(measured(k[1]).size(), 592u) << "one pass";
  ASSERT_EQ(measured(k[2]).size(), 2 * 592u) << "two passes";
  const std::vector<int> one = saved_levels(run.file("passes.snv"), 0),
                         two = saved_levels(run.file("passes.snv"), 1);
  ASSERT_EQ(one.size(), 592u);
  ASSERT_EQ(two.size(), 592u);
  // A point's peak depends on where its samples fall on the wave, the more
  // so where the factor is large: the passes agree on average.
  int full_one = 0, full_two = 0;
  double apart = 0;
  for (std::size_t p = 0; p < one.size(); ++p) {
    apart += std::abs(two[p] - one[p]);
    full_one += one[p] == 255;
    full_two += two[p] == 255;
  }
  EXPECT_LT(apart / static_cast<double>(one.size()), 3.0);
  EXPECT_LT(full_one, 50) << "the one pass is corrected, not at full scale";
  EXPECT_LE(full_two, full_one + 5);
}

}  // namespace
