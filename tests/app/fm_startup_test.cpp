// The real program, headless: the FM chip's register traffic from start-up
// to stop, read from its port trace, and its recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio_probe.h"
#include "port_trace.h"

namespace {

using probe::PortWrite;
using probe::RegWrite;

// Holds what one finished run left behind. A status of -1 stands until the program has exited by
// itself, so a run ended by a signal can't pass for exit code 0.
struct SonoviaRun {
  int status = -1;
  std::vector<PortWrite> trace;
  std::vector<RegWrite> regs;  // index then value pairs at 388h/389h
  probe::Wav wav;
};

// Runs the program in a child process and reads its files back before deleting them. Its console
// output is discarded, so a failure shows up just in the status and in what the trace and
// recording hold.
SonoviaRun run_sonovia(const std::string& script, const std::string& options = "") {
  const std::string s = probe::temp_path("script.txt"), t = probe::temp_path("trace.txt"),
                    r = probe::temp_path("rec.wav");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before the program opens it.
  std::ofstream(s) << script;
  const std::string cmd = std::string(SONOVIA_EXE) + " --headless --script " + s +
                          " --trace-ports " + t + " --record " + r + " " + options +
                          " >/dev/null 2>&1";
  SonoviaRun run;
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code; WEXITSTATUS is meaningful only if the
  // child exited normally.
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  probe::PortTrace trace = probe::read_trace(t);
  run.trace = std::move(trace.writes);
  run.regs = std::move(trace.regs);
  run.wav = probe::read_wav(r);
  std::remove(s.c_str());
  std::remove(t.c_str());
  std::remove(r.c_str());
  return run;
}

// The time is set to 0, so a list built here can match a traced run only because comparing two
// RegWrites leaves the time out.
std::vector<RegWrite> regs(std::initializer_list<std::pair<int, int>> l) {
  std::vector<RegWrite> v;
  for (auto [r, x] : l) v.push_back({0, r, x});
  return v;
}

// A range past the end gives an empty vector, so a short trace fails its comparison instead of
// being read out of bounds.
std::vector<RegWrite> slice(const std::vector<RegWrite>& v, std::size_t from, std::size_t n) {
  if (from + n > v.size()) return {};
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n)};
}

// The usual timer probe: 60h masks both timers, 80h clears their flags, timer 1 is loaded with FFh
// to overflow on its next step, and 21h starts it with timer 2 masked.
const std::vector<RegWrite> kDetection = regs({{0x01, 0x00},
                                               {0x04, 0x60},
                                               {0x04, 0x80},
                                               {0x02, 0xFF},
                                               {0x04, 0x21},
                                               {0x04, 0x60},
                                               {0x04, 0x80}});
// Registers written twice keep the later value. A0h = 41h and B0h = 0Ah give F-number 241h = 577
// in block 2, about 109.4 Hz, and multiplier 4 in 20h and 23h makes that about 438 Hz. Bit 5 of
// B0h, the key-on bit, stays clear.
const std::vector<RegWrite> kVoiceOne = regs({{0xC0, 0x00},
                                              {0xC0, 0x00},
                                              {0xC0, 0x01},
                                              {0x01, 0x20},
                                              {0x20, 0x24},
                                              {0x23, 0x24},
                                              {0x40, 0x00},
                                              {0x43, 0x00},
                                              {0x60, 0xF0},
                                              {0x63, 0xF0},
                                              {0x80, 0x0F},
                                              {0x83, 0x0F},
                                              {0xE0, 0x00},
                                              {0xE3, 0x00},
                                              {0xB0, 0x08},
                                              {0xA0, 0x41},
                                              {0xB0, 0x0A}});
// Writes in one reset: 3 to start, nine groups of 3 with a voice's B0h-B8h register in the middle,
// then 99, nine times the 11 checked for voice 1.
constexpr std::size_t kReset = 129;

TEST(FmStartUp, DetectResetVoiceOneThenStopKeysEverythingOff) {
  const SonoviaRun run = run_sonovia("wait 4000\n");
  ASSERT_EQ(run.status, 0);
  // The exact total, 7 + 129 + 17 + 129 = 282, rules out stray writes and makes the fixed indices
  // below valid.
  ASSERT_EQ(run.regs.size(), kDetection.size() + kReset + kVoiceOne.size() + kReset);
  EXPECT_EQ(slice(run.regs, 0, kDetection.size()), kDetection);
  // The reset after a successful detection programs the default instrument.
  const std::size_t reset = kDetection.size();
  EXPECT_EQ(slice(run.regs, reset, 3), regs({{0x01, 0x00}, {0xBD, 0xC0}, {0x08, 0x00}}));
  EXPECT_EQ(slice(run.regs, reset + 30, 11), regs({{0x01, 0x20},
                                                   {0x20, 0x01},
                                                   {0x23, 0x11},
                                                   {0x40, 0x4F},
                                                   {0x43, 0x00},
                                                   {0x60, 0xF1},
                                                   {0x63, 0xF2},
                                                   {0x80, 0x53},
                                                   {0x83, 0x74},
                                                   {0xE0, 0x00},
                                                   {0xE3, 0x00}}));
  EXPECT_EQ(slice(run.regs, reset + kReset, kVoiceOne.size()), kVoiceOne);
  // The title screen comes first: the chip is reached after 2.5 s.
  EXPECT_GE(run.regs.front().time_us, 2'500'000);
  // Stop resets: from then on every voice is keyed off.
  const std::size_t stop = reset + kReset + kVoiceOne.size();
  EXPECT_GE(run.regs[stop].time_us, 4'000'000);
  // Replaying the writes in order leaves each register's last value; bit 5 of B0h to B8h is
  // key-on.
  std::map<int, int> chip;
  for (const RegWrite& w : run.regs) chip[w.reg] = w.value;
  for (int v = 0; v < 9; ++v) EXPECT_EQ(chip[0xB0 + v] & 0x20, 0) << "voice " << v + 1;
  // The tone is never keyed: the recording is silent and lasts the run.
  ASSERT_EQ(run.wav.rate, 49716);
  // 4 s is 198864 samples, give or take 10 ms.
  EXPECT_NEAR(static_cast<double>(run.wav.samples.size()), 4.0 * 49716, 49716 * 0.01);
  const probe::Shape sh = probe::shape(run.wav.samples, 0, run.wav.samples.size());
  EXPECT_LE(sh.max, 2);
  EXPECT_GE(sh.min, -2);
}

// The long wait after the key would put the stop near 8 s if the script went on, so the upper time
// bound and the 3 s recording both show that it didn't.
TEST(FmStartUp, AltXStopsAtOnceLeavingEveryVoiceOff) {
  const SonoviaRun run = run_sonovia("wait 3000\nkey Alt-X\nwait 5000\n");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.regs.size(), kDetection.size() + kReset + kVoiceOne.size() + kReset);
  const std::size_t stop = kDetection.size() + kReset + kVoiceOne.size();
  EXPECT_GE(run.regs[stop].time_us, 3'000'000);
  EXPECT_LT(run.regs.back().time_us, 3'100'000) << "the rest of the script never runs";
  for (std::size_t v = 0; v < 9; ++v) {
    EXPECT_EQ(run.regs[stop + 4 + 3 * v], (RegWrite{0, 0xB0 + static_cast<int>(v), 0x00}));
  }
  EXPECT_NEAR(static_cast<double>(run.wav.samples.size()), 3.0 * 49716, 49716 * 0.01);
}

// Port 20h is the interrupt controller's command port and the value 20h its end-of-interrupt, so
// each such write counts one handled tick: 1.5 s x 18.2 is about 27. With no tick at all, first
// stays -1 and fails the time check.
TEST(FmStartUp, TimerTickIsAcknowledgedFromItsInstallOn) {
  const SonoviaRun run = run_sonovia("wait 4000\n");
  int eoi = 0;
  long first = -1;
  for (const PortWrite& w : run.trace) {
    if (w.port != 0x20) continue;
    EXPECT_EQ(w.value, 0x20);
    if (first < 0) first = w.time_us;
    ++eoi;
  }
  EXPECT_GE(first, 2'500'000) << "hooked after the title screen";
  // About 18.2 ticks a second from 2.5 s to 4 s.
  EXPECT_NEAR(eoi, 27, 1);
}

TEST(FmStartUp, WithoutTheChipResetProgramsZeros) {
  const SonoviaRun run = run_sonovia("wait 4000\n", "--no-fm");
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.regs.size(), kDetection.size() + kReset + kVoiceOne.size() + kReset);
  // Starts past the reset's first three writes, which include BDh, and skips register 01h, since
  // both can be non-zero without an instrument being programmed.
  for (std::size_t i = kDetection.size() + 3; i < kDetection.size() + kReset; ++i) {
    const RegWrite& w = run.regs[i];
    if (w.reg != 0x01) {
      EXPECT_EQ(w.value, 0x00) << std::hex << w.reg;
    }
  }
}

}  // namespace
