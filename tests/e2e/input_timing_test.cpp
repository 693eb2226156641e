// Input as the program meets it over time: a click made while a long action
// runs, a button held by the keyboard while Scroll Lock hands the keys over,
// a lock key's change with no key after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/script_keys.h"
#include "e2e/shots.h"

namespace {

using e2e::kAfterTitle;

constexpr e2e::Rect kMainFrame{0, 0, 639, 250};

// The main frame's buttons, where a pointer presses them.
constexpr int kOnX = 35, kOnY = 28, kStopX = 570, kStopY = 28;
const std::string kBurstGo = e2e::click(319, 222);

// Without a mouse: the emulated arrow from the screen's centre onto " ON".
const std::string kArrowOnOn =
    e2e::keys("PgUp " + e2e::repeat("Left", 9) + e2e::repeat("Up", 6) + "PgDn Up Up", 20);

// Each run is bounded: a program that hangs fails instead of holding the suite.
e2e::RunResult run_bounded(const e2e::TempDir& dir, const std::string& script,
                           const std::vector<std::string>& extra = {}) {
  dir.write("script.txt", script);
  std::vector<std::string> args{"--headless", "--script", "script.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  e2e::RunOptions o;
  o.dir = dir.path();
  o.timeout = e2e::kPatience;
  return e2e::run(args, o);
}

// A burst holds the program until a key. What the mouse did meanwhile counts
// only as it is when the burst ends: a click made and let go inside it
// leaves nothing, while a button still held is a press where the pointer is
// then.
TEST(InputTiming, AClickInsideABurstLeavesNothing) {
  struct Case {
    const char* what;
    std::string during;  // while the burst sounds; the pointer ends on STOP
    std::string after;   // once a key has ended it
    bool stopped;
  };
  const std::string on =
      "mouse " + std::to_string(kOnX) + " " + std::to_string(kOnY) + "\nwait 40\n";
  const std::string to_stop =
      "mouse " + std::to_string(kStopX) + " " + std::to_string(kStopY) + "\nwait 100\n";
  const Case cases[] = {
      {"a click on ON", on + "click left\nwait 40\n" + to_stop, "", false},
      {"a press on ON still held", on + "press left\nwait 40\n" + to_stop,
       "release left\nwait 100\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir dir;
    const e2e::RunResult r =
        run_bounded(dir, kAfterTitle + kBurstGo + "wait 200\n" + c.during + "key x\nwait 200\n" +
                             c.after + "shot after.png\nwait 100\n");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    // STOP ends the program before the shot.
    EXPECT_EQ(std::filesystem::exists(dir.file("after.png")), !c.stopped);
  }
}

// Without a mouse, Enter presses the arrow's left button on " ON": held by
// Caps Lock's latch, or once together with Scroll Lock going on. Scroll Lock
// leaves the button as it is while the button's press waits for its release;
// that wait lets device time pass, so the script's later lines come.
TEST(InputTiming, AnEmulatedButtonHeldUnderScrollLockLetsTheScriptGoOn) {
  struct Case {
    const char* what;
    std::string press;
  };
  const Case cases[] = {
      {"latched by Caps Lock", "lock caps on\nwait 20\nkey Enter\nwait 40\nlock scroll on\n"},
      {"one shot as Scroll Lock goes on", "key Enter\nlock scroll on\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir dir;
    const e2e::RunResult r = run_bounded(dir,
                                         kAfterTitle + kArrowOnOn + c.press +
                                             "wait 100\nshot held.png\n"
                                             "lock scroll off\nwait 20\nkey Enter\nwait 100\n"
                                             "shot after.png\nquit\n",
                                         {"--no-mouse"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    pc::ComposedFrame held, after;
    ASSERT_EQ(e2e::read_shot(dir.file("held.png"), held), "");
    ASSERT_EQ(e2e::read_shot(dir.file("after.png"), after), "");
    EXPECT_EQ(e2e::pixel(held, kOnX - 7, kOnY - 3), e2e::kGreen) << "ON drawn pressed";
    EXPECT_EQ(e2e::pixel(after, kOnX - 7, kOnY - 3), e2e::kGrey) << "ON let go";
  }
}

// The same hold, and then SIGTERM: the wait takes it at its service points
// and the program ends as STOP does, voice 1 keyed off. The shot during the
// hold marks that the program is in the wait, ON drawn pressed.
TEST(InputTiming, TerminateEndsTheWaitOfAnEmulatedButtonUnderScrollLock) {
  e2e::TempDir dir;
  std::string script = kAfterTitle + kArrowOnOn +
                       "lock caps on\nwait 20\nkey Enter\nwait 40\nlock scroll on\n"
                       "wait 100\nshot held.png\n";
  for (int i = 0; i < 100; ++i) script += "wait 86400000\n";  // far beyond the test
  dir.write("script.txt", script);
  e2e::RunOptions o;
  o.dir = dir.path();
  e2e::Background program(
      {"--headless", "--no-mouse", "--script", "script.txt", "--trace-ports", "trace.txt"}, o);
  ASSERT_TRUE(
      program.wait_until("the shot of the held button", e2e::file_exists(dir.file("held.png"))));
  pc::ComposedFrame held;
  ASSERT_EQ(e2e::read_shot(dir.file("held.png"), held), "");
  ASSERT_EQ(e2e::pixel(held, kOnX - 7, kOnY - 3), e2e::kGreen) << "ON drawn pressed";
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait_for(e2e::kPatience), 0) << "SIGTERM ends the program";
  EXPECT_EQ(e2e::last_fm_write(dir.file("trace.txt"), 0xB0), 0x00) << "stop keys voice 1 off";
}

// A lock line acts at its own time, with no key after it: Caps Lock going off
// lets go of the button its latch held, and the drag of the main frame by
// its title bar ends there.
TEST(InputTiming, ALockLineActsAtItsOwnTime) {
  e2e::ScriptRun reference(kAfterTitle + "shot main.png\n");
  e2e::ScriptRun run(kAfterTitle + e2e::keys("PgUp " + e2e::repeat("Up", 7), 20) +
                         "lock caps on\nwait 20\n" +
                         e2e::keys("Enter PgDn Down Down Down Down", 20) +
                         "lock caps off\nwait 20\nshot dragged.png\nwait 1000\n",
                     {"--no-mouse"});
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& shot = run.shot("dragged.png");
  const auto moved =
      e2e::moved(reference.shot("main.png"), kMainFrame, {0, 32, 639, 250}, e2e::hatch);
  // The arrow, drawn over the moved frame, is left out of the comparison.
  const e2e::Rect arrow{319, 239 - 7 * 32 + 4 * 8, 8, 8};
  EXPECT_EQ(e2e::differences(shot,
                             [&](int x, int y) {
                               return arrow.contains(x, y) ? e2e::pixel(shot, x, y) : moved(x, y);
                             }),
            "");
}

}  // namespace
