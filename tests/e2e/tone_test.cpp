// The tone generator as its user drives it, headless through the real event
// loop: the keys and buttons of frequency, step, multiplier and tone on/off,
// checked on the chip's registers (port trace) and on the readout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "e2e/readout.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "port_trace.h"

namespace {

using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;

constexpr int kOff = 10, kOn = 12;
const std::vector<std::string> kTraced = {"--trace-ports", "trace.txt"};

struct FrequencyCase {
  const char* name;
  std::string keys;
  int fnumber;
  const char* reading;
};

const std::string kToTop = "Right Right Right Right Right Up Up Up Left Left Left Up Up Up Up Up";
const std::string kToThree =
    "Right Right Right Right Right Down Down Down Down Left Down Left Down Left Down Left Down";

const FrequencyCase kFrequencyCases[] = {
    {"one up and one down: 440 x om truncates to 576", "Up Down", 576, "439.2"},
    {"up with step 100 at 765 stays at the top F-number", kToTop + " Right Right Right Up", 1000,
     "762.6"},
    {"down from 765 has no upper bound", kToTop + " Left Left Left Left Left Down", 1001, "763.3"},
    {"down past zero with step 5 lands on 1.0", kToThree + " Right Down", 1, "0.8"},
    {"down from 1.0 with step 1 reaches 0", kToThree + " Right Down Left Left Down", 0, "0.0"},
};

TEST(Tone, ArrowsStepTheFrequencyAsTheChipAndTheReadoutShow) {
  for (const FrequencyCase& c : kFrequencyCases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + keys(c.keys) + "shot f.png\n", kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(probe::voice1(probe::read_trace(run.file("trace.txt"))).fnumber, c.fnumber);
    const e2e::Reading r = e2e::read_readout(run.shot("f.png"), e2e::kFrequencyReadout, 2);
    EXPECT_EQ(r.text, c.reading);
    EXPECT_EQ(r.colour, kOff);
  }
}

struct MultiplierCase {
  const char* key;
  int item, block;
  const char* reading;
};

// The x of a MULTIPLIER item's left edge: the label is 10 characters, the
// first item 3 and the others 1.
int multiplier_item_x(int item) {
  return 205 + 84 + (item >= 2 ? 29 + 13 * (item - 2) : 0);
}

TEST(Tone, MultiplierKeysChooseTheBlockAndScaleTheReadout) {
  const MultiplierCase cases[] = {
      {"`", 1, 1, "220.0"},  {"1", 2, 2, "440.0"},  {"2", 3, 3, "880.0"},
      {"3", 4, 4, "1760.0"}, {"5", 6, 6, "7040.0"},
  };
  for (const MultiplierCase& c : cases) {
    SCOPED_TRACE(c.key);
    e2e::ScriptRun run(kAfterTitle + keys(c.key) + "shot m.png\n", kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::Voice v = probe::voice1(probe::read_trace(run.file("trace.txt")));
    EXPECT_EQ(v.fnumber, 577) << "the F-number stays";
    EXPECT_EQ(v.block, c.block);
    const pc::ComposedFrame& f = run.shot("m.png");
    EXPECT_EQ(e2e::read_readout(f, e2e::kFrequencyReadout, 2).text, c.reading);
    for (int item = 1; item <= 7; ++item)
      EXPECT_EQ(e2e::pixel(f, multiplier_item_x(item) + 1, 48) == e2e::kGreen, item == c.item)
          << "item " << item;
  }
}

TEST(Tone, TildeIsNoCommand) {
  e2e::ScriptRun run(kAfterTitle + "shot before.png\n" + keys("~") + "shot after.png\n", kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(e2e::differences(run.shot("after.png"), run.shot("before.png")), "");
  EXPECT_EQ(probe::voice1(probe::read_trace(run.file("trace.txt"))).block, 2);
}

// " ON" and "OFF" switch the tone without telling Enter, which keeps its own
// state: after " ON", Enter switches on again and only a second Enter off.
TEST(Tone, EnterTogglesItsOwnStateWhateverTheButtonsDid) {
  const std::string on_button = click(38, 28), off_button = click(77, 28);
  struct Case {
    const char* name;
    std::string script;
    int key_ons;
    bool keyed;
    int colour;
  } cases[] = {
      {"Enter switches on", keys("Enter"), 1, true, kOn},
      {"a second Enter switches off", keys("Enter Enter"), 1, false, kOff},
      {"ON then Enter: on again", on_button + keys("Enter"), 2, true, kOn},
      {"ON, Enter, Enter: off", on_button + keys("Enter Enter"), 2, false, kOff},
      {"Enter then OFF: off, Enter's state left on", keys("Enter") + off_button, 1, false, kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.script + "shot t.png\n", kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
    int key_ons = 0;
    for (const probe::RegWrite& w : t.to(0xB0)) key_ons += (w.value & 0x20) != 0;
    EXPECT_EQ(key_ons, c.key_ons);
    EXPECT_EQ(probe::voice1(t).keyed, c.keyed);
    const e2e::Reading r = e2e::read_readout(run.shot("t.png"), e2e::kFrequencyReadout, 2);
    EXPECT_EQ(r.text, "440.0");
    EXPECT_EQ(r.colour, c.colour);
  }
}

TEST(Tone, EscNeverClosesTheMainFrame) {
  e2e::ScriptRun run(kAfterTitle + "shot before.png\n" + keys("Esc Esc") + "shot after.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(e2e::differences(run.shot("after.png"), run.shot("before.png")), "");
}

// The frequency window opens at (0, 350) with the first frequency command
// and closes with Esc while it is in front.
TEST(Tone, FrequencyWindowOpensWithTheFirstCommandAndEscClosesIt) {
  e2e::ScriptRun run(kAfterTitle + "shot before.png\n" + keys("Up") + "shot open.png\n" +
                     keys("Esc") + "shot closed.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  // Its title is black on the bar, centred.
  EXPECT_EQ(e2e::graphics_text(run.shot("open.png"), 175 - 36, 358, 9, e2e::kBlack), "frequency");
  EXPECT_EQ(e2e::read_readout(run.shot("open.png"), e2e::kFrequencyReadout, 2).text, "440.8");
  EXPECT_EQ(e2e::differences(run.shot("closed.png"), run.shot("before.png")), "");
}

}  // namespace

namespace {

// The main frame's buttons, each clicked at its middle (frame corner + 5,
// + 22, then the button's place; 8 pixels a character plus 4 wide).
struct ButtonCase {
  const char* label;
  int x, y, height;
  std::function<void(const probe::PortTrace&)> check;
};

int centre_x(int x, const char* label) {
  return 5 + x + (8 * static_cast<int>(std::strlen(label)) + 4) / 2;
}

TEST(Tone, MainFrameButtonsCallTheirCommands) {
  const auto level = [](int expected) {
    return [expected](const probe::PortTrace& t) {
      EXPECT_EQ(t.chip(t.stop_us()).at(0x43), expected);
    };
  };
  const auto fnumber = [](int expected) {
    return [expected](const probe::PortTrace& t) { EXPECT_EQ(probe::voice1(t).fnumber, expected); };
  };
  const ButtonCase cases[] = {
      {"FREQ up  ", 0, 25, 20, fnumber(578)},
      {"FREQ down", 90, 25, 20, fnumber(575)},
      {"level -", 550, 50, 12, level(1)},
      {"level +", 550, 25, 12, level(0)},
      {" ON", 20, 0, 12, [](const probe::PortTrace& t) { EXPECT_TRUE(probe::voice1(t).keyed); }},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::ScriptRun run(kAfterTitle + click(centre_x(c.x, c.label), 22 + c.y + c.height / 2),
                       kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    c.check(probe::read_trace(run.file("trace.txt")));
  }
}

TEST(Tone, StopButtonEndsTheProgramSilent) {
  e2e::ScriptRun run(kAfterTitle + keys("Enter") + click(centre_x(550, "STOP"), 28) +
                         "wait 1000\nshot never.png\n",
                     kTraced);
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_FALSE(run.has_shot("never.png"));
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  EXPECT_EQ(t.chip().at(0xB0) & 0x20, 0);
}

// FS and MULTIPLIER chosen with the mouse, as the arrow and digit keys do.
TEST(Tone, StepAndMultiplierSettingsChosenByTheMouse) {
  // FS's items start at x 25 ("FS" is 20 wide), 13 pixels each but "10",
  // "20" and "100"; MULTIPLIER's at 289.
  e2e::ScriptRun run(kAfterTitle + click(25 + 13 + 13 + 6, 78) + keys("Up") +
                         click(multiplier_item_x(3) + 6, 53) + "shot s.png\n",
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::Voice v = probe::voice1(probe::read_trace(run.file("trace.txt")));
  EXPECT_EQ(v.fnumber, 583) << "step 5: 445 x om";
  EXPECT_EQ(v.block, 3);
  EXPECT_EQ(e2e::read_readout(run.shot("s.png"), e2e::kFrequencyReadout, 2).text, "889.2");
}

// F8 chooses the other item of GraCor each time, and shows it in the main
// frame: also when the main frame was in front with another frame behind
// it, which sending the front window back brings up.
TEST(Tone, F8TogglesTheCorrectionSetting) {
  // GraCor at (305, 150): "Nor" from x 366, "Cor" from 395.
  const int nor = 5 + 305 + 52 + 1, cor = nor + 29, y = 22 + 150 + 1;
  const std::string raise_main = click(300, 100);
  struct Case {
    const char* name;
    std::string before;
  } cases[] = {{"the main frame alone", ""},
               {"the frequency window behind", keys("Up") + raise_main}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.before + "shot before.png\n" + keys("F8") +
                       "shot cor.png\n" + keys("F8") + "shot nor.png\n");
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(e2e::pixel(run.shot("cor.png"), cor, y), e2e::kGreen);
    EXPECT_NE(e2e::pixel(run.shot("cor.png"), nor, y), e2e::kGreen);
    EXPECT_EQ(e2e::pixel(run.shot("nor.png"), nor, y), e2e::kGreen);
    EXPECT_NE(e2e::pixel(run.shot("nor.png"), cor, y), e2e::kGreen);
    // Nothing drawn elsewhere: the frequency window as it was.
    EXPECT_EQ(
        e2e::differences(run.shot("nor.png"), run.shot("before.png"), e2e::Rect{0, 0, 639, 250}),
        "");
  }
}

// F8 sends the front window to the back, the main frame too, and GraCor,
// drawn in the main frame, shows the new item when the main frame comes to
// the front again: with the main frame in front of the help window, and
// with the help window in front of the graph window over the main frame.
TEST(Tone, F8SendsTheFrontWindowBack) {
  const e2e::Rect help{300, 20, 300, 220}, graph{0, 0, 639, 335};
  const e2e::Rect gracor{5 + 305, 22 + 150, 110, 12};
  const int cor = 5 + 305 + 52 + 1 + 29, y = 22 + 150 + 1;
  const std::string raise_main = click(100, 100);
  struct Case {
    const char* name;
    std::string script;  // shots: front, main, back, cor
    e2e::Rect front;     // the window that comes to the front
  } cases[] = {
      {"the main frame over help",
       keys("F1", 200) + "shot front.png\n" + raise_main + "shot main.png\n" + keys("F8") +
           "shot back.png\n" + raise_main + "shot cor.png\n",
       help},
      {"help over the graph window",
       "shot main.png\n" + keys("F9", 300) + "shot front.png\n" + keys("F1", 200) + keys("F8") +
           "shot back.png\n" + keys("Esc", 200) + "shot cor.png\n",
       graph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.script);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const pc::ComposedFrame& front = run.shot("front.png");
    const pc::ComposedFrame& back = run.shot("back.png");
    EXPECT_EQ(e2e::differences(back,
                               [&](int x, int y) {
                                 return e2e::pixel(c.front.contains(x, y) ? front : back, x, y);
                               }),
              "")
        << "the window that was behind in front";
    EXPECT_EQ(e2e::pixel(run.shot("cor.png"), cor, y), e2e::kGreen);
    EXPECT_EQ(e2e::differences(run.shot("cor.png"), run.shot("main.png"), gracor), "")
        << "only GraCor changed in the main frame";
  }
}

// Alt-F shows the frequency taken as the reference in white for half a
// second, then in the tone's colour again.
TEST(Tone, AltFFlashesTheReferenceFrequencyWhite) {
  e2e::ScriptRun run(kAfterTitle + keys("Up") + "key Alt-F\nwait 200\nshot flash.png\nwait 400\n" +
                     "shot after.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const e2e::Reading flash = e2e::read_readout(run.shot("flash.png"), e2e::kFrequencyReadout, 2);
  EXPECT_EQ(flash.text, "440.8");
  EXPECT_EQ(flash.colour, e2e::kWhite);
  EXPECT_EQ(e2e::read_readout(run.shot("after.png"), e2e::kFrequencyReadout, 2).colour, kOff);
}

}  // namespace

namespace {

// Without a mouse driver the arrows and Enter drive the pointer; with Scroll
// Lock on they are the generator's keys again.
TEST(Tone, WithoutAMouseScrollLockHandsTheArrowsToTheGenerator) {
  struct Case {
    const char* name;
    std::string script;
    int fnumber;
    bool keyed;
  } cases[] = {
      // The pointer goes down onto the background, where a click does nothing.
      {"the pointer's keys", keys("Down Down Down Enter"), 577, false},
      {"Scroll Lock on", "lock scroll on\nwait 20\n" + keys("Down Down Down Enter"), 573, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = kTraced;
    options.push_back("--no-mouse");
    e2e::ScriptRun run(kAfterTitle + c.script, options);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::Voice v = probe::voice1(probe::read_trace(run.file("trace.txt")));
    EXPECT_EQ(v.fnumber, c.fnumber);
    EXPECT_EQ(v.keyed, c.keyed);
  }
}

}  // namespace
