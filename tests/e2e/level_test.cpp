// Level, help and the readouts' windows as the user meets them: the
// attenuation keys on the chip and on the readout at both scales, and the
// help window's keys.
#include <gtest/gtest.h>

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
using e2e::repeat;

constexpr int kGrey = 7;
const std::vector<std::string> kTraced = {"--trace-ports", "trace.txt"};

struct LevelCase {
  const char* name;
  std::string keys;
  int total_level;
  const char* reading;
};

// Each step waits for its retrace before it draws: 40 ms apart they never
// fill the key buffer.
TEST(Level, KeysSetBothOperatorsAndTheReadout) {
  const LevelCase cases[] = {
      {"level + at 0 dB stays", "+", 0, "0.0"},
      {"two level - read 1.5", "- -", 2, "1.5"},
      {"63 level - reach 47.25 dB and the 64th stays", repeat("-", 64), 63, "47.2"},
      {"back up by one", repeat("-", 64) + "+", 62, "46.5"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + keys(c.keys) + "shot l.png\n", kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
    const std::map<int, int> chip = t.chip(t.stop_us());
    EXPECT_EQ(chip.at(0x43), c.total_level) << "carrier";
    EXPECT_EQ(chip.at(0x40), c.total_level) << "modulator";
    const e2e::Reading r = e2e::read_readout(run.shot("l.png"), e2e::kAttenuationReadout, 2);
    EXPECT_EQ(r.text, c.reading);
    EXPECT_EQ(r.colour, kGrey);
  }
}

// A level command draws at the frame's scale (200 / 100); the toolkit's
// repaint of the canvas, here after a resize, at the canvas's (under 200).
TEST(Level, ReadoutScaleFromTheCommandAndFromARepaint) {
  e2e::ScriptRun run(kAfterTitle + keys("- -") + "shot command.png\n" +
                     e2e::drag(597, 472, 590, 468) + "shot repaint.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(e2e::read_readout(run.shot("command.png"), e2e::kAttenuationReadout, 2).text, "1.5");
  EXPECT_EQ(e2e::read_readout(run.shot("repaint.png"), e2e::kAttenuationReadout, 1).text, "1.5");
}

constexpr e2e::Rect kHelp{300, 20, 300, 220};

TEST(Help, F1OpensTheHelpOnceAndReopensItUnchanged) {
  e2e::ScriptRun run(kAfterTitle + keys("F1", 200) + "shot first.png\n" + keys("F1", 200) +
                     "shot again.png\n" + keys("Esc", 200) + "shot closed.png\n" + keys("F1", 200) +
                     "shot reopened.png\n" + keys("Up F1", 200) + "shot raised.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& first = run.shot("first.png");
  EXPECT_EQ(e2e::graphics_text(first, 300 + 150 - 16, 28, 4, e2e::kBlack), "help");
  // The 23 lines fill the pane from its top to its last line.
  auto inked = [&](const pc::ComposedFrame& f, int y) {
    for (int x = kHelp.x + 20; x < kHelp.x + 200; ++x)
      if (e2e::pixel(f, x, y) == e2e::kBlack) return true;
    return false;
  };
  int rows = 0;
  for (int y = kHelp.y + 22; y < kHelp.y + kHelp.dy - 5; ++y) rows += inked(first, y);
  EXPECT_GT(rows, 23 * 4);
  EXPECT_EQ(e2e::differences(run.shot("again.png"), first), "") << "F1 in front does nothing";
  EXPECT_FALSE(run.shot("closed.png").indices == first.indices);
  EXPECT_EQ(e2e::differences(run.shot("reopened.png"), first), "") << "no text added";
  // Raised again from behind the frequency window it covers nothing else.
  EXPECT_EQ(e2e::differences(run.shot("raised.png"), run.shot("reopened.png"),
                             e2e::Rect{0, 350, 350, 125}),
            "");
}

// F1 refused for lack of memory (the graph window takes the heap) leaves no
// trace: the F1 that opens the window later shows it with its 23 lines.
TEST(Help, TextComesWithTheF1ThatOpensTheWindow) {
  e2e::ScriptRun low(kAfterTitle + keys("F9", 300) + "shot graph.png\n" + keys("F1", 200) +
                         "shot refused.png\n" + keys("Esc", 200) + keys("F1", 200) +
                         "shot help.png\n",
                     {"--heap", "160000"});
  ASSERT_EQ(low.result().status, 0) << low.result().err;
  e2e::ScriptRun plain(kAfterTitle + keys("F1", 200) + "shot help.png\n");
  ASSERT_EQ(plain.result().status, 0) << plain.result().err;
  ASSERT_EQ(e2e::differences(low.shot("refused.png"), low.shot("graph.png")), "") << "F1 refused";
  const pc::ComposedFrame& help = low.shot("help.png");
  const pc::ComposedFrame& expected = plain.shot("help.png");
  EXPECT_EQ(e2e::differences(help,
                             [&](int x, int y) {
                               return e2e::pixel(kHelp.contains(x, y) ? expected : help, x, y);
                             }),
            "");
}

// The digit of "F<digit>" written at (x, y) on the screen, read against the
// same text with each digit written by the graphics library on a white
// ground: the digit whose pixels it shows, provided every other digit
// differs from it clearly (in 4 pixels or more); '?' otherwise.
char key_digit(const pc::ComposedFrame& f, int x, int y) {
  pc::Machine machine;
  pc::CurrentMachine current(machine);
  int driver = pc::DETECT, mode = 0;
  pc::initgraph(&driver, &mode, nullptr);
  pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
  const e2e::Rect around{x - 1, y - 1, 12, 8};  // above the next line
  int differ[10];
  for (int d = 0; d < 10; ++d) {
    pc::setfillstyle(pc::SOLID_FILL, e2e::kWhite);
    pc::bar(0, 0, pc::getmaxx(), pc::getmaxy());
    pc::setcolor(e2e::kBlack);
    const char text[3] = {'F', static_cast<char>('0' + d), 0};
    pc::outtextxy(x, y, text);
    differ[d] = 0;
    for (int py = around.y; py <= around.y + around.dy; ++py)
      for (int px = around.x; px <= around.x + around.dx; ++px)
        differ[d] += machine.screen().pixel(px, py) != e2e::pixel(f, px, py);
  }
  char read = '?';
  for (int d = 0; d < 10; ++d)
    if (differ[d] == 0) read = static_cast<char>('0' + d);
  for (int d = 0; d < 10; ++d)
    if (d != read - '0' && differ[d] < 4) return '?';
  return read;
}

// The help's lines of F1 to F9 read as those keys, none as another: "F6
// Print Graph" is not "F8".
TEST(Help, FunctionKeysReadAsTheirDigits) {
  e2e::ScriptRun run(kAfterTitle + keys("F1", 200) + "shot help.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& f = run.shot("help.png");
  // The pane at client (12, 0); its lines 8 pixels apart from (3, 2).
  const int x = kHelp.x + 5 + 12 + 3, y = kHelp.y + 22 + 2;
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(key_digit(f, x, y + 8 * (k - 1)), '0' + k) << "line " << k;
}

// The first line of a text pane stands clear of the pane's outline, a blank
// row between them, and shows whole: its pixels against the same text
// written by the graphics library on a white ground, from 3 pixels right of
// the outline's corner and 2 below it.
TEST(TextPane, FirstLineStandsClearOfTheOutline) {
  struct Case {
    const char* name;
    std::string script;
    int x, y;  // the pane's corner on the screen
    const char* text;
  } cases[] = {
      {"help", keys("F1", 200), 300 + 5 + 12, 20 + 22, "F1 help"},
      {"error notice",
       keys("F9", 300) + click(11, 28 + 140) + click(25, 22 + 120 + 20 + 3) +
           "type a.b\nkey Enter\nwait 300\n",
       100 + 5, 100 + 22, " illegal filename!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.script + "shot pane.png\n");
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const pc::ComposedFrame& f = run.shot("pane.png");
    for (int x = c.x; x <= c.x + 150; ++x) {
      ASSERT_EQ(e2e::pixel(f, x, c.y), e2e::kBlack) << "outline at " << x;
      if (x > c.x) {
        ASSERT_EQ(e2e::pixel(f, x, c.y + 1), e2e::kWhite) << "clear row at " << x;
      }
    }
    // Down to the row above the second line's capitals.
    EXPECT_EQ(e2e::pane_text_differences(f, {c.x + 1, c.y + 1, 150, 8}, c.x + 3, c.y + 2, c.text),
              "");
  }
}

}  // namespace
