// The pointer as a user sees it: without a mouse driver the program draws
// its own arrow into the screen and the keyboard drives it; with the driver
// the screen memory shows no pointer at all.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/shots.h"

namespace {

using e2e::Rect;

constexpr Rect kMainFrame{0, 0, 639, 250};
constexpr const char* kMainTitle = "Sonovia 1.43  ";
constexpr int kCentreX = 319, kCentreY = 239;

// The emulated pointer, its hot spot top left: W white outline, B black
// fill, '.' what lies beneath.
constexpr const char* kArrow[9] = {
    "WWWWWWWWW",  //
    "WBBBBBBW.",  //
    "WBBBBBW..",  //
    "WBBBBBBW.",  //
    "WBBBBBBBW",  //
    "WBBBBBBW.",  //
    "WBWBBBW..",  //
    "WW.WBW...",  //
    "W...W....",  //
};

// `screen` with the arrow at (px, py), cut at the screen's edges.
std::function<int(int, int)> with_arrow(std::function<int(int, int)> screen, int px, int py) {
  return [screen = std::move(screen), px, py](int x, int y) {
    const int dx = x - px, dy = y - py;
    if (dx >= 0 && dx < 9 && dy >= 0 && dy < 9) {
      if (kArrow[dy][dx] == 'W') return e2e::kWhite;
      if (kArrow[dy][dx] == 'B') return e2e::kBlack;
    }
    return screen(x, y);
  };
}

std::function<int(int, int)> shown(const pc::ComposedFrame& f) {
  return [&f](int x, int y) { return e2e::pixel(f, x, y); };
}

// The keys of a script, each followed by a short wait.
std::string keys(const std::string& names) {
  std::istringstream in(names);
  std::string out, name;
  while (in >> name) out += "key " + name + "\nwait 20\n";
  return out;
}

const std::string kAfterTitle = "wait 2700\n";

// The same screens under the mouse driver, which draws nothing into them:
// what lies beneath the emulated arrow.
class Pointer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference = new e2e::ScriptRun(kAfterTitle +
                                   "shot main.png\n"
                                   "key F9\n"
                                   "wait 100\n"
                                   "shot graph.png\n");
  }
  static void TearDownTestSuite() {
    delete reference;
    reference = nullptr;
  }
  static const pc::ComposedFrame& main_screen() { return reference->shot("main.png"); }
  static const pc::ComposedFrame& graph_screen() { return reference->shot("graph.png"); }

  static e2e::ScriptRun* reference;
};
e2e::ScriptRun* Pointer::reference = nullptr;

TEST_F(Pointer, MainFrameOverTheHatchedBackground) {
  EXPECT_EQ(reference->result().status, 0) << reference->result().err;
  const pc::ComposedFrame& f = main_screen();
  EXPECT_EQ(e2e::frame_shown(f, kMainFrame, kMainTitle), "");
  EXPECT_EQ(e2e::differences(f,
                             [&](int x, int y) {
                               return kMainFrame.contains(x, y) ? e2e::pixel(f, x, y)
                                                                : e2e::hatch(x, y);
                             }),
            "");
}

TEST_F(Pointer, EmulatedArrowStartsAtTheCentre) {
  e2e::ScriptRun run(kAfterTitle + "shot start.png\n", {"--no-mouse"});
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(
      e2e::differences(run.shot("start.png"), with_arrow(shown(main_screen()), kCentreX, kCentreY)),
      "");
}

TEST_F(Pointer, ArrowKeysMoveTheArrowAndRestoreWhatWasBeneath) {
  struct Case {
    const char* keys;
    int x, y;
  };
  const Case cases[] = {
      {"Right Right Right Down Down", 343, 255},
      {"Home Up Up Up", 319, 236},
      {"PgUp PgDn Left", 311, 239},
      {"PgUp Left Left Left Left Left Left Left Left Left Left", 0, 239},
      {"PgUp Right Right Right Right Right Right Right Right Right Right", 639, 239},
      {"PgUp Up Up Up Up Up Up Up Up", 319, 0},
      {"PgUp Down Down Down Down Down Down Down Down", 319, 479},
      {"PgUp Right Right Right Right Right Right Right Right Right Right "
       "Down Down Down Down Down Down Down Down Home Up Left",
       638, 478},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    e2e::ScriptRun run(kAfterTitle + keys(c.keys) + "shot moved.png\n", {"--no-mouse"});
    EXPECT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(e2e::differences(run.shot("moved.png"), with_arrow(shown(main_screen()), c.x, c.y)),
              "");
  }
}

// The pointer's own keys that the application has no command for: handed
// over, they move nothing (Home would otherwise have set a 1-pixel step).
TEST_F(Pointer, ScrollLockHandsTheKeysToTheApplication) {
  e2e::ScriptRun run(kAfterTitle + "lock scroll on\nwait 20\n" + keys("Home PgUp Space") +
                         "shot locked.png\n"
                         "lock scroll off\nwait 20\n" +
                         keys("Right") + "shot unlocked.png\n",
                     {"--no-mouse"});
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(e2e::differences(run.shot("locked.png"),
                             with_arrow(shown(main_screen()), kCentreX, kCentreY)),
            "");
  EXPECT_EQ(e2e::differences(run.shot("unlocked.png"),
                             with_arrow(shown(main_screen()), kCentreX + 8, kCentreY)),
            "");
}

// Esc is the pointer's middle button, which does nothing over the
// background; with Scroll Lock on it is the key that closes the front window.
TEST_F(Pointer, EscIsTheMiddleButtonUnlessScrollLockIsOn) {
  const int y = kCentreY + 4 * 32;  // below the graph window
  e2e::ScriptRun run(kAfterTitle + keys("F9 PgUp Down Down Down Down Esc") +
                         "shot middle.png\n"
                         "lock scroll on\nwait 20\n" +
                         keys("Esc") + "shot key.png\n",
                     {"--no-mouse"});
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(
      e2e::differences(run.shot("middle.png"), with_arrow(shown(graph_screen()), kCentreX, y)), "");
  EXPECT_EQ(e2e::differences(run.shot("key.png"), with_arrow(shown(main_screen()), kCentreX, y)),
            "");
}

// With Caps Lock on, Enter holds the left button down until the next Enter:
// the keyboard alone drags the main frame by its title bar.
TEST_F(Pointer, CapsLockLatchesTheButtonForADrag) {
  e2e::ScriptRun run(kAfterTitle + keys("PgUp Up Up Up Up Up Up Up") + "lock caps on\nwait 20\n" +
                         keys("Enter PgDn Down Down Down Down Enter") +
                         "lock caps off\nwait 20\n"
                         "shot dragged.png\n",
                     {"--no-mouse"});
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  const Rect to{0, 32, 639, 250};
  EXPECT_EQ(e2e::differences(run.shot("dragged.png"),
                             with_arrow(e2e::moved(main_screen(), kMainFrame, to, e2e::hatch),
                                        kCentreX, kCentreY - 7 * 32 + 4 * 8)),
            "");
}

// The driver's pointer is the host's to draw: nothing of it is in the
// screen, wherever it goes, and yet it is where the program acts.
TEST_F(Pointer, DriversPointerIsNotInTheScreen) {
  e2e::ScriptRun run(kAfterTitle +
                     "mouse 100 300\nwait 50\nshot background.png\n"
                     "mouse 319 239\nwait 50\nshot centre.png\n"
                     "mouse 200 10\nwait 50\nshot title.png\n"
                     "press left\nwait 50\nmouse 200 60\nwait 50\nrelease left\nwait 50\n"
                     "shot moved.png\n");
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  for (const char* name : {"background.png", "centre.png", "title.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(e2e::differences(run.shot(name), main_screen()), "");
  }
  EXPECT_EQ(e2e::differences(run.shot("moved.png"),
                             e2e::moved(main_screen(), kMainFrame, {0, 50, 639, 250}, e2e::hatch)),
            "");
}

}  // namespace
