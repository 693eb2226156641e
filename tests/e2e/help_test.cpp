// The help window as its user pages through it: its pane holds the whole
// help text on one page, and the scroll bar's down arrow there has no line
// below to go to.
#include <gtest/gtest.h>

#include <string>

#include "e2e/script_keys.h"
#include "e2e/shots.h"

namespace {

using e2e::kAfterTitle;
using e2e::keys;

// The help frame at (300, 20), 300 x 220, its client area from (305, 42); its pane at client (12,
// 0), 278 x 193 with the scroll bar in its right 13 pixels: the arrows are the bar's top and bottom
// 10 pixels.
constexpr int kBarX = 305 + 12 + 278 - 5, kUpY = 42 + 5, kDownY = 42 + 193 - 4;

std::string clicks(int x, int y, int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += e2e::click(x, y);
  return script;
}

TEST(HelpPane, TheDownArrowOnThePageThatShowsTheEndLeavesIt) {
  e2e::ScriptRun run(kAfterTitle + keys("F1", 300) + "shot help.png\n" + clicks(kBarX, kDownY, 30) +
                     "shot down.png\n" + clicks(kBarX, kUpY, 3) + "shot up.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& help = run.shot("help.png");
  // The pane from (317, 42): its first line at the top, its last one shown
  // (the glyphs of the line above it reach into the row above).
  EXPECT_EQ(e2e::pane_text_differences(help, {318, 43, 150, 8}, 320, 44, "F1 help"), "");
  EXPECT_EQ(
      e2e::pane_text_differences(help, {318, 44 + 22 * 8, 150, 7}, 320, 44 + 22 * 8, "AltX Stop"),
      "");
  EXPECT_EQ(e2e::differences(run.shot("down.png"), help), "");
  // Nor is there a line above the first.
  EXPECT_EQ(e2e::differences(run.shot("up.png"), help), "");
}

}  // namespace
