// Keys that wait in the buffer together, as a script's keys with no wait
// between them do: without a mouse driver the pointer keys among them are
// all taken at once, as in the window, not one a timer tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/script_keys.h"
#include "e2e/shots.h"

namespace {

using e2e::kAfterTitle;

// Where the emulated arrow (9 x 9 from its hot spot) stands: the box of the
// pixels in which a shot with it differs from one without.
struct Box {
  int left = 10000, top = 10000, right = -1, bottom = -1;
};

Box arrow(const pc::ComposedFrame& with, const pc::ComposedFrame& without) {
  Box b;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      if (e2e::pixel(with, x, y) != e2e::pixel(without, x, y)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(QueuedKeys, PointerKeysWaitingTogetherAreAllTaken) {
  std::string queued = "key PgUp\n";
  for (int i = 0; i < 9; ++i) queued += "key Left\n";
  const std::string script = kAfterTitle + queued + "wait 300\nshot moved.png\n";
  e2e::ScriptRun emulated(script, {"--no-mouse"});
  ASSERT_EQ(emulated.result().status, 0) << emulated.result().err;
  // With the driver the same keys reach the program, which has no command
  // for PgUp and Left but the frequency step: the screen without an arrow.
  e2e::ScriptRun driver(kAfterTitle + "wait 300\nshot moved.png\n");
  ASSERT_EQ(driver.result().status, 0) << driver.result().err;
  const Box b = arrow(emulated.shot("moved.png"), driver.shot("moved.png"));
  // From the centre, 319, nine steps of 32 to the left: 31.
  EXPECT_GE(b.left, 31);
  EXPECT_LE(b.right, 31 + 8);
  EXPECT_GE(b.top, 239);
  EXPECT_LE(b.bottom, 239 + 8);
  EXPECT_LE(b.left, b.right) << "the arrow is there";
}

}  // namespace
