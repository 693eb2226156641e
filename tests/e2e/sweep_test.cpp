// Frequency sweeps as the user runs them, headless through the real event
// loop: the F-numbers voice 1 gets between its key-on and key-off in the
// port trace, the hold time between them, the limits' window and the
// frequency readout, and the multiplier lock with its notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "e2e/readout.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "pc/display/graphics.h"
#include "pc/machine/machine.h"
#include "port_trace.h"

namespace {

using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;
using e2e::mark;
using e2e::repeat;

constexpr int kBlue = 1, kLightBlue = 9, kOff = 10, kOn = 12;
const std::vector<std::string> kTraced = {"--trace-ports", "trace.txt"};

// An F-number as SetFreq gives it: A0h, then B0h with the two high bits.
struct FSet {
  long time_us = 0;
  int fnumber = 0;
};

// A stretch in which voice 1 was keyed on, with the F-numbers set in it;
// off_us is -1 when it lasted to the program's end.
struct Keyed {
  long on_us = 0, off_us = -1;
  std::vector<FSet> sets;
};

std::vector<Keyed> keyed_spans(const probe::PortTrace& t) {
  std::vector<Keyed> out;
  bool keyed = false;
  int low = -1;
  long low_us = 0;
  const long stop = t.stop_us();
  for (const probe::RegWrite& w : t.regs) {
    if (stop >= 0 && w.time_us >= stop) break;
    if (w.reg == 0xA0) {
      low = w.value;
      low_us = w.time_us;
    }
    if (w.reg != 0xB0) continue;
    const bool on = (w.value & 0x20) != 0;
    if (on && !keyed) out.push_back({w.time_us, -1, {}});
    if (!on && keyed) out.back().off_us = w.time_us;
    keyed = on;
    if (low >= 0 && keyed) out.back().sets.push_back({low_us, low | (w.value & 3) << 8});
    low = -1;
  }
  return out;
}

// The sets where the F-number changed: what the listener hears step by step.
std::vector<FSet> changes(const std::vector<FSet>& sets) {
  std::vector<FSet> out;
  for (const FSet& s : sets)
    if (out.empty() || out.back().fnumber != s.fnumber) out.push_back(s);
  return out;
}

std::vector<int> fnumbers(const std::vector<FSet>& sets) {
  std::vector<int> out;
  for (const FSet& s : sets) out.push_back(s.fnumber);
  return out;
}

// From 440 Hz with FS 20, 10, 5 and 1: 382 Hz, F-number 500; two steps up,
// 384 Hz, 503.
const std::string kTo500 =
    keys("Right Right Right Right Down Down Left Down Left Down Left Left " + repeat("Down", 3));
// With FS 100, 20 and 1: 77 Hz, F-number 100; seven steps up, 84 Hz, 110.
const std::string kTo100 =
    keys("Right Right Right Right Right Down Down Down Left Down Down Down " + repeat("Left", 4) +
         repeat("Down", 3));
// With FS 100 and 20: 0 Hz, F-number 0; a step up, 20 Hz, 26.
const std::string kTo0 = keys("Right Right Right Right Right Down Down Down Down Left Down Down");

const std::string kUp500To503 = kTo500 + mark("F2") + keys("Up Up") + mark("F3");
const std::string kDown503To500 = kTo500 + mark("F3") + keys("Up Up") + mark("F2");
const std::string kUp100To110 = kTo100 + mark("F2") + keys(repeat("Up", 7)) + mark("F3");
const std::string kDown110To100 = kTo100 + mark("F3") + keys(repeat("Up", 7)) + mark("F2");
const std::string kUp0To26 = kTo0 + mark("F2") + keys("Up") + mark("F3");

// The screen x of the middle of item `k` (from 1) of a setting placed at
// `x` in the main frame: the label takes 8 pixels a character and 4, each
// item 8 a character and 5.
int item_x(int x, const char* label, std::initializer_list<const char*> items, int k) {
  int left = 5 + x + 8 * static_cast<int>(std::strlen(label)) + 4;
  const char* item = nullptr;
  for (const char* i : items) {
    item = i;
    if (--k == 0) break;
    left += 8 * static_cast<int>(std::strlen(i)) + 5;
  }
  return left + (8 * static_cast<int>(std::strlen(item)) + 5) / 2;
}

int item_y(int y) {
  return 22 + y + 6;
}

std::string law(int k) {
  return click(item_x(350, "", {"LIN", "log"}, k), item_y(100));
}
std::string sweeptime(int k) {
  return click(item_x(100, "sweeptime ", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, k),
               item_y(100));
}
std::string sweeptimex(int k) {
  return click(
      item_x(100, "sweeptimex", {"1", "2", "3", "4", "5", "10", "20", "50", "100", "1000"}, k),
      item_y(125));
}

// "x" is no command: it ends a sweep and does nothing else; a multi-sweep
// ends only with its pass, a quarter of a second at low frequencies.
const std::string kEnd = "key x\nwait 500\n";

// The start/stop window's canvas, where frame4 opens at (200, 10) with its
// size of 300 x 210.
constexpr e2e::Readout kLimitsReadout{200 + 6, 10 + 23};
constexpr e2e::Rect kLimitsCanvas{200 + 6, 10 + 23, 288, 181};

// What a canvas shows, the rest of the screen blacked out, so that the
// readout is read no further than its window.
pc::ComposedFrame only(const pc::ComposedFrame& f, e2e::Rect r) {
  pc::ComposedFrame out = f;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (!r.contains(x, y)) out.indices[static_cast<std::size_t>(y) * f.width + x] = e2e::kBlack;
  return out;
}

const char* hz(int fnumber) {
  switch (fnumber) {
    case 500:
      return "381.3";
    case 501:
      return "382.0";
    case 502:
      return "382.8";
    case 503:
      return "383.6";
    default:
      return "?";
  }
}

struct LawCase {
  const char* name;
  std::string limits;
  std::string law;
  std::string go;  // what starts the sweep
  std::vector<int> cycle;
  int never;
  const char* start_reading;
  const char* stop_reading;
  bool whole_passes;  // a key ends it only at the end of a pass
};

void check_law(const LawCase& c) {
  e2e::ScriptRun run(kAfterTitle + c.limits + c.law + c.go + "wait 800\nshot sweep.png\n" + kEnd,
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const std::vector<Keyed> spans = keyed_spans(probe::read_trace(run.file("trace.txt")));
  ASSERT_EQ(spans.size(), 1u) << "one sweep, keyed on and off";
  EXPECT_NE(spans[0].off_us, -1);
  const std::vector<int> heard = fnumbers(changes(spans[0].sets));
  const std::size_t n = c.cycle.size();
  ASSERT_GE(spans[0].sets.size(), 20u);
  if (n > 1) {
    ASSERT_GE(heard.size(), 2 * n) << "it came round at least twice";
  }
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], c.cycle[i % n]) << "change " << i;
  }
  if (c.whole_passes) {
    EXPECT_EQ(heard.size() % n, 0u) << "the last pass ran to its end";
  }
  const std::vector<int> all = fnumbers(spans[0].sets);
  EXPECT_EQ(std::set<int>(all.begin(), all.end()).count(c.never), 0u);

  const pc::ComposedFrame& f = run.shot("sweep.png");
  EXPECT_EQ(e2e::graphics_text(f, 200 + 150 - 40, 18, 10, kLightBlue), "start/stop");
  const pc::ComposedFrame limits = only(f, kLimitsCanvas);
  const e2e::Reading start = e2e::read_readout(limits, kLimitsReadout, 2, 0);
  const e2e::Reading stop = e2e::read_readout(limits, kLimitsReadout, 2, 1);
  EXPECT_EQ(start.text, c.start_reading);
  EXPECT_EQ(start.colour, kBlue);
  EXPECT_EQ(stop.text, c.stop_reading);
  EXPECT_EQ(stop.colour, kLightBlue);
}

std::string key(const char* name) {
  return std::string("key ") + name + "\n";
}

// A main frame button's middle: 8 pixels a character and 4 wide.
std::string button(int x, int y, int dy, const char* label) {
  return click(5 + x + (8 * static_cast<int>(std::strlen(label)) + 4) / 2, 22 + y + dy / 2);
}

TEST(Sweep, StepsByItsLawBetweenTheLimitsAndStartsAgain) {
  const std::vector<int> every_fnumber = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
  const std::string by_buttons = kTo500 + button(0, 100, 15, "SWEEP start") + "wait 500\n" +
                                 keys("Up Up") + button(0, 125, 15, "SWEEP stop ") + "wait 500\n";
  const std::vector<int> up = {500, 501, 502}, down = {503, 502, 501};
  const LawCase cases[] = {
      {"LIN upward: the stop is never set", kUp500To503, "", key("F4"), up, 503, "381.3", "383.6",
       false},
      {"LIN downward", kDown503To500, "", key("F4"), down, 500, "383.6", "381.3", false},
      {"LIN chosen again after log", kUp500To503, law(2) + law(1), key("F4"), up, 503, "381.3",
       "383.6", false},
      {"log upward: 110.25 wraps at once",
       kUp100To110,
       law(2),
       key("F4"),
       {100, 105},
       110,
       "76.3",
       "83.9",
       false},
      {"log downward: 104.76 / 1.05 wraps",
       kDown110To100,
       law(2),
       key("F4"),
       {110, 104},
       100,
       "83.9",
       "76.3",
       false},
      {"log from 0 stays at 0", kUp0To26, law(2), key("F4"), {0}, 26, "0.0", "19.8", false},
      {"SGshowfr sweeps the same", kUp500To503, "", key("F5"), up, 503, "381.3", "383.6", false},
      {"graph sweep, LIN", kUp500To503, "", key("F10"), up, 503, "381.3", "383.6", false},
      {"graph sweep, log", kUp100To110, law(2), key("F10"), {100, 105}, 110, "76.3", "83.9", false},
      {"multi-sweep measures both limits",
       kDown503To500,
       "",
       key("Alt-M"),
       {503, 502, 501, 500},
       -1,
       "383.6",
       "381.3",
       true},
      {"multi-sweep steps by one under log", kUp100To110, law(2), key("Alt-M"), every_fnumber, -1,
       "76.3", "83.9", true},
      {"the limits' buttons and SWEEP GO", by_buttons, "", button(425, 90, 30, "SWEEP GO"), up, 503,
       "381.3", "383.6", false},
      {"SGshowfr's button", kUp500To503, "", button(500, 90, 30, "SGshowfr"), up, 503, "381.3",
       "383.6", false},
      {"SweepGra's button", kUp500To503, "", button(425, 132, 30, "SweepGra"), up, 503, "381.3",
       "383.6", false},
      {"SweepMul's button",
       kUp500To503,
       "",
       button(500, 132, 30, "SweepMul"),
       {500, 501, 502, 503},
       -1,
       "381.3",
       "383.6",
       true},
  };
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_law(c);
  }
}

// From one change of the F-number to the next with SWEEP GO: the step's
// two SetFreq of 88 us of bus cycles each, and the hold.
long plain_step_us(int hold_ms) {
  return hold_ms * 1000L + 176;
}

// SGshowfr draws the running frequency at a retrace after every step.
constexpr long kFrameUs = 1000000 / 60;

struct HoldCase {
  const char* name;
  std::string settings;
  const char* go;
  long step_us;
};

void check_hold(const HoldCase& c) {
  const long run_ms = std::max(300L, 4 * c.step_us / 1000 + 100);
  e2e::ScriptRun run(kAfterTitle + kUp500To503 + c.settings + key(c.go) + "wait " +
                         std::to_string(run_ms) + "\n" + kEnd,
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const std::vector<Keyed> spans = keyed_spans(probe::read_trace(run.file("trace.txt")));
  ASSERT_EQ(spans.size(), 1u);
  const std::vector<FSet> heard = changes(spans[0].sets);
  ASSERT_GE(heard.size(), 5u);
  // The first steps wait for the first retrace; a timer tick's end of
  // interrupt and the frame's fraction of a microsecond add a cycle now
  // and then.
  for (std::size_t i = 3; i < heard.size(); ++i) {
    const long took = heard[i].time_us - heard[i - 1].time_us;
    EXPECT_GE(took, c.step_us) << "change " << i;
    EXPECT_LE(took, c.step_us + 2) << "change " << i;
  }
}

TEST(Sweep, HoldsEveryStepForTheChosenTime) {
  const HoldCase cases[] = {
      {"untouched: 1 ms, though sweeptime shows 0", "", "F4", plain_step_us(1)},
      {"sweeptime 3, then sweeptimex 10", sweeptime(4) + sweeptimex(6), "F4", plain_step_us(30)},
      {"sweeptimex 10, then sweeptime 3", sweeptimex(6) + sweeptime(4), "F4", plain_step_us(30)},
      {"sweeptimex 2 alone multiplies the shown 0", sweeptimex(2), "F4", plain_step_us(0)},
      {"sweeptime 0 after 5: as fast as the writes go", sweeptime(6) + sweeptime(1), "F4",
       plain_step_us(0)},
      {"the longest: 9 x 1000", sweeptime(10) + sweeptimex(10), "F4", plain_step_us(9000)},
      {"SGshowfr without a hold: a step a frame", sweeptime(1), "F5", kFrameUs},
      {"SGshowfr holding 30 ms: a step every second frame", sweeptime(4) + sweeptimex(6), "F5",
       2 * kFrameUs},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_hold(c);
  }
}

struct EndCase {
  const char* name;
  std::string ending;
  std::size_t spans, sweeps;  // keyed stretches, and how many of them sweep
  bool keyed;
  const char* reading;
  int colour;
};

void check_end(const EndCase& c) {
  e2e::ScriptRun run(
      kAfterTitle + kUp500To503 + "key F4\nwait 300\n" + c.ending + "wait 300\nshot end.png\n",
      kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  const std::vector<Keyed> spans = keyed_spans(t);
  ASSERT_EQ(spans.size(), c.spans);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    SCOPED_TRACE("keyed stretch " + std::to_string(i + 1));
    const std::vector<int> heard = fnumbers(changes(spans[i].sets));
    if (i >= c.sweeps) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 3), (std::vector<int>{500, 501, 502}))
        << "from the start limit";
  }
  EXPECT_EQ(probe::voice1(t).keyed, c.keyed);
  const e2e::Reading r = e2e::read_readout(run.shot("end.png"), e2e::kFrequencyReadout, 2);
  EXPECT_EQ(r.text, c.reading);
  EXPECT_EQ(r.colour, c.colour);
}

// The key is left waiting and the event loop runs it as a command.
TEST(Sweep, TheKeyThatEndsASweepIsItsNextCommand) {
  const EndCase cases[] = {
      {"x: no command", kEnd, 1, 1, false, "383.6", kOff},
      {"F4 sweeps again", "key F4\nwait 300\n" + kEnd, 2, 2, false, "383.6", kOff},
      {"Enter switches the tone on", "key Enter\n", 2, 1, true, "383.6", kOn},
      // 384 Hz and one step more, whatever the sweep played.
      {"Up steps from the generator's frequency", "key Up\n", 1, 1, false, "384.3", kOff},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_end(c);
  }
}

struct ShowCase {
  const char* name;
  std::string before;
  const char* go;
  bool shows_running;
};

constexpr e2e::Rect kFrequencyWindow{0, 350, 350, 125};

void check_show(const ShowCase& c) {
  e2e::ScriptRun run(kAfterTitle + kUp500To503 + c.before + "shot before.png\nkey " + c.go +
                         "\nwait 400\nshot during.png\n" + kEnd + "shot after.png\n",
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  const std::vector<Keyed> spans = keyed_spans(t);
  ASSERT_FALSE(spans.empty());
  const Keyed& sweep = spans.back();
  ASSERT_FALSE(sweep.sets.empty());
  ASSERT_NE(sweep.off_us, -1);
  const int last = sweep.sets.back().fnumber;
  const probe::Voice v = probe::voice1(t);
  EXPECT_FALSE(v.keyed) << "keyed off whatever the tone was before";
  // SGshowfr keeps the last F-number swept; SWEEP GO puts the chip back on
  // the generator's, which its readout shows.
  EXPECT_EQ(v.fnumber, c.shows_running ? last : 503);

  // The running frequency in the frequency window (which opening it
  // retitles "frequency" through its canvas's repaint).
  const pc::ComposedFrame& during = run.shot("during.png");
  const bool frequency_shown = e2e::pixel(during, 10, 356) == e2e::kGreen;
  EXPECT_EQ(frequency_shown, c.shows_running);
  if (c.shows_running) {
    const e2e::Reading running = e2e::read_readout(during, e2e::kFrequencyReadout, 2);
    EXPECT_TRUE(running.text == hz(500) || running.text == hz(501) || running.text == hz(502))
        << running.text;
    EXPECT_EQ(running.colour, kLightBlue);
  }

  const pc::ComposedFrame& after = run.shot("after.png");
  EXPECT_EQ(e2e::graphics_text(after, 175 - 36, 358, 9, e2e::kBlack), "frequency");
  const e2e::Reading r = e2e::read_readout(after, e2e::kFrequencyReadout, 2);
  EXPECT_EQ(r.text, c.shows_running ? hz(last) : hz(503));
  EXPECT_EQ(r.colour, kOff);
  EXPECT_EQ(e2e::differences(after, run.shot("before.png"), kFrequencyWindow), "")
      << "the limits' window closed, all else as before";
}

// SWEEP GO leaves FR as it was; SGshowfr shows the running F-number and
// keeps the last one reached.
TEST(Sweep, OnlyTheShowingSweepMovesTheGeneratorsFrequency) {
  const ShowCase cases[] = {
      {"SWEEP GO", "", "F4", false},
      {"SWEEP GO with the tone on", keys("Enter"), "F4", false},
      {"SGshowfr", "", "F5", true},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_show(c);
  }
}

// The readout's text for F-number `n` at multiplier 1.
std::string hz_text(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f",
                static_cast<double>(static_cast<float>(n / static_cast<double>(1.3113636f))));
  return text;
}

// However a sweep ends, Enter then sounds the frequency the readout shows:
// the F-number on the chip when the tone is keyed on again is the one whose
// frequency is in the window. After the marks the generator is one step
// above the stop, F-number 504, which no sweep plays.
TEST(Sweep, EnterAfterASweepSoundsTheReadoutsFrequency) {
  const struct {
    const char* name;
    const char* go;
    bool keeps_running;  // the sweep leaves the generator where it got to
  } cases[] = {
      {"SWEEP GO", "F4", false},
      {"SGshowfr", "F5", true},
      {"graph sweep", "F10", false},
      {"multi-sweep", "Alt-M", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + kUp500To503 + keys("Up") + key(c.go) + "wait 300\n" + kEnd +
                           "key Enter\nwait 300\nshot on.png\n",
                       kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
    const probe::Voice v = probe::voice1(t);
    EXPECT_TRUE(v.keyed);
    EXPECT_EQ(v.block, 2);
    if (!c.keeps_running) {
      EXPECT_EQ(v.fnumber, 504);
    }
    const e2e::Reading r = e2e::read_readout(run.shot("on.png"), e2e::kFrequencyReadout, 2);
    EXPECT_EQ(r.text, hz_text(v.fnumber)) << "the chip plays F-number " << v.fnumber;
    EXPECT_EQ(r.colour, kOn);
  }
}

struct FlashCase {
  const char* name;
  std::string before;
  const char* key;
  int flash, after;
};

TEST(Sweep, MarkingALimitFlashesTheReadoutInTheLimitsColour) {
  const FlashCase cases[] = {
      {"start: blue", "", "F2", kBlue, kOff},
      {"stop: light blue", "", "F3", kLightBlue, kOff},
      {"the tone's colour comes back", keys("Enter"), "F2", kBlue, kOn},
  };
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.before + "key " + c.key +
                       "\nwait 250\nshot flash.png\nwait 450\nshot after.png\n");
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const e2e::Reading flash = e2e::read_readout(run.shot("flash.png"), e2e::kFrequencyReadout, 2);
    EXPECT_EQ(flash.text, "440.0");
    EXPECT_EQ(flash.colour, c.flash);
    const e2e::Reading after = e2e::read_readout(run.shot("after.png"), e2e::kFrequencyReadout, 2);
    EXPECT_EQ(after.text, "440.0");
    EXPECT_EQ(after.colour, c.after);
  }
}

// The notice window: frame2 at (300, 300), its pane's text from (3, 2) of
// the client area, black on white in the small stroked font.
constexpr e2e::Rect kNotice{300, 300, 200, 99};
constexpr int kNoticeTextX = 300 + 5 + 3, kNoticeTextY = 300 + 22 + 2;

// Empty when the notice's first line shows `text`: its pixels against the
// same text written by the graphics library on a white ground.
std::string notice_line(const pc::ComposedFrame& f, const std::string& text) {
  // Inside the pane's outline, down to where a second line would start.
  return e2e::pane_text_differences(f, {kNotice.x + 6, kNotice.y + 23, 175, 8}, kNoticeTextX,
                                    kNoticeTextY, text);
}

int multiplier_item_x(int item) {
  return item_x(200, "MULTIPLIER", {"0.5", "1", "2", "3", "4", "5", "6"}, item);
}

struct LockCase {
  const char* name;
  std::string script;
  bool locked;
  std::size_t sweeps;
};

void check_lock(const LockCase& c) {
  // The digit 3 chooses the fourth multiplier, block 4.
  e2e::ScriptRun run(
      kAfterTitle + c.script + "key 3\nwait 500\nshot notice.png\nwait 2000\n" + "shot after.png\n",
      kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  EXPECT_EQ(keyed_spans(t).size(), c.sweeps);
  EXPECT_EQ(probe::voice1(t).block, c.locked ? 2 : 4);
  const pc::ComposedFrame& notice = run.shot("notice.png");
  if (c.locked) {
    EXPECT_EQ(e2e::graphics_text(notice, 300 + 100 - 40, 308, 10, e2e::kBlack), "help..help");
    EXPECT_EQ(notice_line(notice, "SWEEP ONLY WITHIN ONE MULTIPLIER"), "");
  } else {
    EXPECT_NE(e2e::pixel(notice, 310, 306), e2e::kGreen) << "no notice";
  }
  const pc::ComposedFrame& after = run.shot("after.png");
  EXPECT_NE(e2e::pixel(after, 310, 306), e2e::kGreen) << "the notice has gone";
  for (int item : {2, 4})
    EXPECT_EQ(e2e::pixel(after, multiplier_item_x(item) - 4, 48) == e2e::kGreen,
              item == (c.locked ? 2 : 4))
        << "item " << item;
}

// A marked limit locks the multiplier until a sweep starts or is refused
// for equal limits.
TEST(Sweep, MarkingLocksTheMultiplierAndASweepReleasesIt) {
  const std::string both = mark("F2") + keys("Up") + mark("F3");
  const LockCase cases[] = {
      {"nothing marked", "", false, 0},
      {"start marked", mark("F2"), true, 0},
      {"stop marked", mark("F3"), true, 0},
      {"start marked twice", mark("F2") + mark("F2"), true, 0},
      {"both marked", both, true, 0},
      {"SWEEP GO on equal limits", mark("F2") + keys("F4"), false, 0},
      {"SGshowfr on equal limits", mark("F2") + keys("F5"), false, 0},
      {"graph sweep on equal limits", mark("F2") + keys("F10"), false, 0},
      {"after a sweep", both + "key F4\nwait 200\n" + kEnd, false, 1},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_lock(c);
  }
}

// Equal limits, as at start-up: the sweep keys leave screen and tone alone.
TEST(Sweep, EqualLimitsDoNothing) {
  for (const char* go : {"F4", "F5", "F10", "Alt-M"}) {
    SCOPED_TRACE(go);
    e2e::ScriptRun run(kAfterTitle + "shot before.png\nkey " + go + "\nwait 300\nshot after.png\n",
                       kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_TRUE(keyed_spans(probe::read_trace(run.file("trace.txt"))).empty());
    EXPECT_EQ(e2e::differences(run.shot("after.png"), run.shot("before.png")), "");
  }
}

// The help window's saved picture takes some 33 KB of a heap of 89000
// bytes: what is left is no more than 30000, though enough for the notice's.
TEST(Sweep, TooLittleHeapRefusesTheSweepAndKeepsTheLock) {
  for (const char* go : {"F4", "F5", "F10", "Alt-M"}) {
    SCOPED_TRACE(go);
    e2e::ScriptRun run(kAfterTitle + keys("F1", 300) + keys("Up") + mark("F2") + keys("Up") +
                           mark("F3") + "key " + go + "\nwait 300\nshot refused.png\n" +
                           "key 3\nwait 2500\n",
                       {"--trace-ports", "trace.txt", "--heap", "89000"});
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
    EXPECT_TRUE(keyed_spans(t).empty());
    EXPECT_EQ(notice_line(run.shot("refused.png"), "te weinig geheugen !!"), "");
    EXPECT_EQ(probe::voice1(t).block, 2) << "still locked";
  }
}

}  // namespace
