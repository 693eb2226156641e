// The guide's figures against the program: what docs/USER.md says of how a
// sweep point's level is kept, and of the tone's level on the host's sound
// output, read out of the guide and checked on the real program run
// headless, so the guide cannot drift from what the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "audio_probe.h"
#include "e2e/run.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"

namespace {

using e2e::kAfterTitle;
using e2e::keys;
using e2e::mark;
using e2e::repeat;

// The guide's text, its lines joined by single spaces as a reader reads it.
std::string guide() {
  std::ifstream in(std::string(SONOVIA_SOURCE_DIR) + "/docs/USER.md");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The numbers `pattern`'s groups match in the guide; the test fails when it
// says no such thing.
std::vector<std::string> guide_says(const std::string& pattern) {
  std::smatch m;
  const std::string text = guide();
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "the guide does not say /" << pattern << "/";
    return {};
  }
  return {m.begin() + 1, m.end()};
}

int number(const std::string& word) {
  static const std::map<std::string, int> kWords = {{"five", 5}, {"ten", 10}, {"twelve", 12}};
  const auto it = kWords.find(word);
  return it != kWords.end() ? it->second : std::stoi(word);
}

// A 16-bit mono WAV at the line out's rate, so that the digitizer reads its
// samples as they are: `blocks` of (milliseconds, ADC code).
void write_wav(const std::string& path, const std::vector<std::pair<int, int>>& blocks) {
  constexpr std::uint32_t kRate = 49716;
  std::vector<std::int16_t> s;
  for (const auto& [ms, code] : blocks)
    s.insert(s.end(), static_cast<std::size_t>(ms) * kRate / 1000,
             static_cast<std::int16_t>((code - 128) * 256));
  std::ofstream out(path, std::ios::binary);
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto data = static_cast<std::uint32_t>(s.size() * 2);
  out << "RIFF";
  le(36 + data, 4);
  out << "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(kRate, 4);
  le(kRate * 2, 4);
  le(2, 2);
  le(16, 2);
  out << "data";
  le(data, 4);
  for (std::int16_t v : s) le(static_cast<std::uint16_t>(v), 2);
}

std::vector<int> saved_levels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> levels;
  if (b.size() != 7012) return levels;
  const int points = b[4] | b[5] << 8;
  for (int p = 0; p < points; ++p) levels.push_back(b[12 + 7 * p]);
  return levels;
}

// The digitizer hears steps between flat levels, each held for longer than
// a ramp takes: small ones at and past the spike rule's bounds and jumps.
// A stored sweep through them keeps, from its thirteenth point on, what the
// guide's rule makes of the levels read: each point's own level where the
// stored ones settle, and the mean of the last ten where a level lay past
// the bounds. A jump of 100 shows as the guide says.
TEST(Guide, TheSpikeRuleItStatesIsTheOneASweepKeeps) {
  const std::vector<std::string> rule = guide_says(
      "From the (thirteenth) point of a pass on .{0,80}a level more than (\\d+) above or more "
      "than (\\d+) below the mean of the last (\\w+) levels read");
  const std::vector<std::string> ramp =
      guide_says("a jump of (\\d+) as a ramp of (\\d+) points, (\\d+) a point");
  ASSERT_EQ(rule.size(), 4u);
  ASSERT_EQ(ramp.size(), 3u);
  const int first = 12, above = number(rule[1]), below = number(rule[2]), ring = number(rule[3]);
  EXPECT_EQ(rule[0], "thirteenth");

  e2e::TempDir dir;
  const int jump = std::stoi(ramp[0]);
  const std::vector<int> codes = {148, 153, 148, 154, 148, 163,        148, 145,
                                  148, 144, 148, 143, 148, 128 + jump, 128, 128 + jump};
  // Some 18 points each, the sweep taking about 3.3 ms a point.
  std::vector<std::pair<int, int>> blocks;
  for (int k = 0; k < 250; ++k) blocks.push_back({60, codes[k % codes.size()]});
  write_wav(dir.file("steps.wav"), blocks);
  // 1760 Hz to 3060 Hz at multiplier 4: F-numbers 577 to 1003.
  const std::string script = kAfterTitle + keys("3") + mark("F2") + keys(repeat("Right", 5)) +
                             keys(repeat("Up", 13)) + mark("F3") +
                             "key Alt-M\nwait 100\nkey x\nwait 8000\n" + keys("F9", 300) +
                             e2e::save_graph("steps");
  e2e::ScriptRun run(script, {"--input", dir.file("steps.wav")});
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const std::vector<int> kept = saved_levels(run.file("steps.snv"));
  ASSERT_EQ(kept.size(), 424u);

  // What was read: the flat levels the kept ones settle on (three alike or
  // more), each from its step on. A step lies where the kept levels leave
  // the one before, or a point before that, where the mean of a small step
  // up is still the level before.
  struct Run {
    std::size_t from, to;
    int level;
  };
  std::vector<Run> runs;
  for (std::size_t p = 0; p < kept.size();) {
    std::size_t q = p;
    while (q < kept.size() && kept[q] == kept[p]) ++q;
    if (q - p >= 3) runs.push_back({p, q, kept[p]});
    p = q;
  }
  std::vector<int> read = kept;
  auto predicted = [&](std::size_t p) {
    if (p < static_cast<std::size_t>(first)) return read[p];
    int sum = 0;
    for (int k = 0; k < ring; ++k) sum += read[p - k];
    const int mean = sum / ring;
    return read[p] > mean + above || read[p] < mean - below ? mean : read[p];
  };
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    const std::size_t step = runs[i].to, settled = runs[i + 1].from;
    for (std::size_t p = step; p < settled; ++p) read[p] = runs[i + 1].level;
    bool fits = true;
    for (std::size_t p = step - 1; p <= settled; ++p) fits = fits && predicted(p) == kept[p];
    if (!fits) read[step - 1] = runs[i + 1].level;
  }
  int replaced = 0, steps = 0;
  for (std::size_t p = first; p < kept.size(); ++p) {
    EXPECT_EQ(kept[p], predicted(p)) << "point " << p;
    replaced += predicted(p) != read[p];
    steps += read[p] != read[p - 1];
  }
  EXPECT_GT(steps, 10) << "the sweep met the steps";
  EXPECT_GT(replaced, 30);

  // A jump up from the zero level: a ramp of so many points, so much a point.
  int ramps = 0;
  for (std::size_t p = first + ring; p + 1 < kept.size(); ++p) {
    if (!(read[p - 1] == 128 && read[p] == 128 + jump)) continue;
    ++ramps;
    const int points = std::stoi(ramp[1]), by = std::stoi(ramp[2]);
    for (int k = 0; k < points; ++k) EXPECT_EQ(kept[p + k], 128 + by * (k + 1)) << p + k;
    EXPECT_EQ(kept[p + points], 128 + jump) << "the ramp ends";
  }
  EXPECT_GT(ramps, 0);
}

// The start-up tone's peak on the host's sound output, in 16-bit units and
// dBFS, as a headless recording of the line out has it; and 0.75 dB less a
// step of "-".
TEST(Guide, TheToneOnTheHostOutputPeaksWhereItSays) {
  const std::vector<std::string> says = guide_says(
      "peaks at (\\d+) of the 32767 of 16-bit full scale on the host's sound output, that is "
      "(-?[0-9.]+) dBFS \\(its RMS (-?[0-9.]+) dBFS\\).{0,80}each \"-\" lowers it by ([0-9.]+) dB");
  ASSERT_EQ(says.size(), 4u);
  const int peak = std::stoi(says[0]);
  char dbfs[16];
  std::snprintf(dbfs, sizeof dbfs, "%.2f", 20 * std::log10(peak / 32767.0));
  EXPECT_EQ(says[1], dbfs);

  // The tone from 3 s to 4 s, then eight steps down from 4.5 s.
  const std::string script =
      "wait 3000\nkey Enter\nwait 1500\n" + keys(repeat("-", 8), 50) + "wait 1000\n";
  e2e::ScriptRun run(script, {"--record", "tone.wav"});
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::Wav w = probe::read_wav(run.file("tone.wav"));
  const std::size_t rate = 49716;
  ASSERT_GT(w.samples.size(), rate * 11 / 2);
  auto stretch = [&](double from_s, double to_s) {
    int top = 0;
    double power = 0;
    const auto a = static_cast<std::size_t>(from_s * rate),
               b = static_cast<std::size_t>(to_s * rate);
    for (std::size_t i = a; i < b; ++i) {
      top = std::max(top, std::abs(static_cast<int>(w.samples[i])));
      power += static_cast<double>(w.samples[i]) * w.samples[i];
    }
    return std::make_pair(top,
                          10 * std::log10(power / static_cast<double>(b - a) / 32767.0 / 32767.0));
  };
  const auto [on, rms] = stretch(3.2, 4.2);
  EXPECT_NEAR(on, peak, peak / 200.0);
  EXPECT_NEAR(rms, std::stod(says[2]), 0.05);
  const auto [lowered, lowered_rms] = stretch(5.2, 5.7);
  EXPECT_NEAR(20 * std::log10(static_cast<double>(on) / lowered), 8 * std::stod(says[3]), 0.1);
}

}  // namespace
