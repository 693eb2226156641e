// What the user hears, headless through the real event loop: the recorded
// line out against the chip's registers in the port trace. Pitch, level
// steps, waveforms switched while sounding, and bursts timed to the sample.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_probe.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "port_trace.h"

namespace {

using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;

constexpr double kRate = 49716;
const std::vector<std::string> kRecorded = {"--trace-ports", "trace.txt", "--record", "rec.wav"};

std::size_t sample_at(long time_us) {
  return static_cast<std::size_t>(static_cast<double>(time_us) * kRate / 1e6);
}

// A stretch of device time in which voice 1 sounded unchanged.
struct Stretch {
  long from_us = 0, to_us = 0;
  int fnumber = 0, block = 0, total_level = 0, wave = 0;
  double hz() const { return fnumber * kRate / (1 << (20 - block)) * 4; }
};

// The stretches of a run's sounding tone, cut at every write to voice 1's
// frequency, level or waveform registers, up to the stop.
std::vector<Stretch> stretches(const probe::PortTrace& t) {
  std::vector<Stretch> out;
  Stretch now;
  bool keyed = false;
  int hi = 0;
  const long stop = t.stop_us();
  for (const probe::RegWrite& w : t.regs) {
    if (stop >= 0 && w.time_us >= stop) break;
    if (w.reg != 0xA0 && w.reg != 0xB0 && w.reg != 0x43 && w.reg != 0xE3) continue;
    if (keyed) {
      now.to_us = w.time_us;
      out.push_back(now);
    }
    now.from_us = w.time_us;
    if (w.reg == 0xA0) now.fnumber = (now.fnumber & 0x300) | w.value;
    if (w.reg == 0xB0) {
      keyed = (w.value & 0x20) != 0;
      if (w.value != 0) hi = w.value;
      now.fnumber = (now.fnumber & 0xFF) | (hi & 3) << 8;
      now.block = (hi >> 2) & 7;
    }
    if (w.reg == 0x43) now.total_level = w.value & 0x3F;
    if (w.reg == 0xE3) now.wave = w.value & 3;
  }
  if (keyed && stop >= 0) {
    now.to_us = stop;
    out.push_back(now);
  }
  // Writes of one command come microseconds apart: keep what lasted.
  std::vector<Stretch> lasting;
  for (const Stretch& s : out)
    if (s.to_us - s.from_us >= 300'000) lasting.push_back(s);
  return lasting;
}

struct Heard {
  probe::PortTrace trace;
  probe::Wav wav;
  std::vector<Stretch> tone;
};

Heard hear(const std::string& script) {
  e2e::ScriptRun run(kAfterTitle + script, kRecorded);
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  Heard h{probe::read_trace(run.file("trace.txt")), probe::read_wav(run.file("rec.wav")), {}};
  h.tone = stretches(h.trace);
  return h;
}

// The middle of a stretch, clear of the writes that bound it.
std::pair<std::size_t, std::size_t> middle(const Stretch& s) {
  return {sample_at(s.from_us + 50'000), sample_at(s.to_us - 20'000)};
}

TEST(Heard, ToneSoundsAtTheChipsFrequencyWithinATenthOfAPercent) {
  const Heard h = hear(keys("Enter", 500) + keys("3", 500) + keys("Up Up", 500) + keys("`", 500) +
                       keys("6", 500));
  ASSERT_EQ(h.tone.size(), 6u);
  const int blocks[] = {2, 4, 4, 4, 1, 7};
  for (std::size_t i = 0; i < h.tone.size(); ++i) {
    const Stretch& s = h.tone[i];
    SCOPED_TRACE("F-number " + std::to_string(s.fnumber) + " block " + std::to_string(s.block));
    EXPECT_EQ(s.block, blocks[i]);
    const auto [from, to] = middle(s);
    EXPECT_NEAR(probe::frequency_hz(h.wav.samples, from, to, kRate) / s.hz(), 1.0, 0.001);
  }
  EXPECT_EQ(h.tone[2].fnumber, 578);
  EXPECT_EQ(h.tone[3].fnumber, 579);
}

TEST(Heard, EachLevelStepLowersTheToneByTheChipsAttenuationStep) {
  const Heard h =
      hear(keys("Enter", 400) + keys("- - -", 400) + keys("- - - - - - -", 40) + "wait 400\n");
  ASSERT_EQ(h.tone.size(), 5u);
  const auto [f0, t0] = middle(h.tone[0]);
  const double loudest = probe::rms(h.wav.samples, f0, t0);
  ASSERT_GT(loudest, 1000);
  const int levels[] = {0, 1, 2, 3, 10};
  for (std::size_t i = 1; i < h.tone.size(); ++i) {
    SCOPED_TRACE("total level " + std::to_string(levels[i]));
    EXPECT_EQ(h.tone[i].total_level, levels[i]);
    const auto [from, to] = middle(h.tone[i]);
    const double db = 20 * std::log10(probe::rms(h.wav.samples, from, to) / loudest);
    EXPECT_NEAR(db, -0.75 * levels[i], 0.1);
  }
}

// The waveform items of the main frame: "SINE" at x 223, each item 8 pixels
// a character plus 5.
int wave_item_x(int item) {
  const int widths[] = {37, 45, 45, 45};
  int x = 223;
  for (int i = 1; i < item; ++i) x += widths[i - 1];
  return x + widths[item - 1] / 2;
}

TEST(Heard, WaveformsSwitchWhileSoundingWithoutABreak) {
  const Heard h = hear(keys("Enter", 500) + click(wave_item_x(3), 28) + "wait 400\n" +
                       click(wave_item_x(2), 28) + "wait 400\n" + click(wave_item_x(4), 28) +
                       "wait 400\n" + click(wave_item_x(1), 28) + "wait 400\n");
  ASSERT_EQ(h.tone.size(), 5u);
  struct Expected {
    int wave;
    bool negative_half;
    double silent, pulses_per_period;
  } expected[] = {{0, true, 0.0, 1},
                  {2, false, 0.0, 2},
                  {1, false, 0.5, 1},
                  {3, false, 0.5, 2},
                  {0, true, 0.0, 1}};
  for (std::size_t i = 0; i < h.tone.size(); ++i) {
    const Stretch& s = h.tone[i];
    SCOPED_TRACE("wave " + std::to_string(s.wave));
    EXPECT_EQ(s.wave, expected[i].wave);
    const auto [from, to] = middle(s);
    const probe::Shape sh = probe::shape(h.wav.samples, from, to);
    EXPECT_EQ(sh.negative > 0.45, expected[i].negative_half);
    EXPECT_EQ(sh.negative < 0.001, !expected[i].negative_half);
    EXPECT_NEAR(sh.silent, expected[i].silent, 0.03);
    const double periods = s.hz() * static_cast<double>(to - from) / kRate;
    EXPECT_NEAR(sh.pulses / periods, expected[i].pulses_per_period, 0.02);
  }
  // From sine to absolute sine without a silent stretch (the half sine's
  // silent halves come after).
  const std::size_t start = probe::first_sound(h.wav.samples, 0);
  EXPECT_GE(probe::first_silence(h.wav.samples, start), sample_at(h.tone[1].to_us));
}

// burstTIMEon's and burstTIMEoff's items, and BURST GO.
constexpr int kBurstRowOn = 208, kBurstRowOff = 233;
int burst_item_x(int item) {
  const int widths[] = {21, 21, 21, 29, 29, 21, 21};
  int x = 105;
  for (int i = 1; i < item; ++i) x += widths[i - 1];
  return x + widths[item - 1] / 2;
}
const std::string kBurstGo = click(319, 222);

std::string burst(int on_item, int off_item, const std::string& ending) {
  return click(burst_item_x(on_item), kBurstRowOn) + click(burst_item_x(off_item), kBurstRowOff) +
         kBurstGo + ending;
}

// The same start with an on-time longer than the run: where the two
// recordings part, the first piece ended.
TEST(Heard, BurstPiecesLastExactlyTheChosenTimes) {
  const Heard burst_run = hear(burst(3, 2, "wait 300\nkey x\nwait 200\n"));
  const Heard steady = hear(burst(7, 2, "wait 300\nkey x\nwait 200\n"));
  const std::vector<std::int16_t>& b = burst_run.wav.samples;
  const std::size_t start = probe::first_sound(b, 0);
  ASSERT_LT(start, b.size());
  ASSERT_EQ(probe::first_sound(steady.wav.samples, 0), start);
  // The register write after the wait is part of the piece: 44 bus cycles.
  const double bus_us = 44;
  const double on = static_cast<double>(probe::first_difference(steady.wav.samples, b) - start);
  EXPECT_NEAR(on, (50'000 + bus_us) * kRate / 1e6, 1.0);
  std::size_t at = start;
  int pieces = 1;
  for (;;) {
    const std::size_t next = probe::first_sound(b, probe::first_silence(b, at));
    if (next >= b.size()) break;
    EXPECT_NEAR(static_cast<double>(next - at), (70'000 + 2 * bus_us) * kRate / 1e6, 1.0)
        << "piece " << pieces;
    at = next;
    ++pieces;
  }
  // The key comes 400 ms after the first piece began: the sixth, under way
  // then, runs out and no other follows.
  EXPECT_EQ(pieces, 6);
}

// A key during the first second of "1S" on, "5S" off ends the burst only
// after the pause; the key is then the next command: Enter sounds the tone.
TEST(Heard, KeyEndsTheBurstAfterAWholeCycleAndIsThenExecuted) {
  e2e::ScriptRun run(kAfterTitle +
                         burst(6, 7, "wait 300\nshot during.png\nkey Enter\nwait 7000\n") +
                         "shot after.png\n",
                     kRecorded);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  std::vector<long> ons, offs;
  for (const probe::RegWrite& w : t.to(0xB0)) {
    if (t.stop_us() >= 0 && w.time_us >= t.stop_us()) break;
    (w.value & 0x20 ? ons : offs).push_back(w.time_us);
  }
  ASSERT_EQ(ons.size(), 2u) << "one piece, then Enter";
  ASSERT_GE(offs.size(), 2u);
  EXPECT_NEAR(offs[offs.size() - 2] - ons[0], 1'000'000, 100);
  EXPECT_GE(ons[1] - ons[0], 6'000'000);
  EXPECT_TRUE(probe::voice1(t).keyed);
  EXPECT_EQ(e2e::pixel(run.shot("during.png"), 29, 394 + 6), 14) << "yellow during the burst";
  EXPECT_EQ(e2e::pixel(run.shot("after.png"), 29, 394 + 6), 12) << "on after Enter";
}

}  // namespace
