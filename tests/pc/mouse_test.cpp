// The mouse driver: int 33h functions 0 to 4, the show counter, clamping, the
// absent driver, and its reads as polls of the idle rule.
#include <gtest/gtest.h>

#include <sstream>

#include "base/script.h"
#include "pc/bios/bios.h"
#include "pc/bios/mouse_driver.h"
#include "pc/machine/machine.h"

namespace {

// Exercises the mouse driver at two levels. The fixture calls its methods directly and logs its
// two callbacks, one for drawing the pointer and one for moving the host's; the later tests go
// through int 33h on a whole machine. Host events enter by on_event, and what they did is seen in
// read, changed, show_count and the log. The expected numbers start from the state a reset leaves:
// position 320, 240 and a show counter of -1.
struct PointerLog {
  bool visible = false;
  // -1 lies outside the clamped range, so a callback that never ran cannot pass for one that gave
  // 0.
  int x = -1, y = -1, shows = 0;
  int warp_x = -1, warp_y = -1;
};

class MouseDriverTest : public ::testing::Test {
 protected:
  // Must stay declared before the driver: members are built in order and destroyed in reverse, so
  // the log outlives the callbacks that write to it.
  PointerLog log;
  pc::MouseDriver mouse{true,
                        [this](bool visible, int x, int y) {
                          log.visible = visible;
                          log.x = x;
                          log.y = y;
                          ++log.shows;
                        },
                        [this](int x, int y) {
                          log.warp_x = x;
                          log.warp_y = y;
                        }};
};

TEST_F(MouseDriverTest, ResetCentresAndHides) {
  mouse.on_event(base::PointerMove{10, 10});
  mouse.show();
  mouse.show();
  ASSERT_TRUE(mouse.reset());
  EXPECT_EQ(mouse.show_count(), -1);
  EXPECT_FALSE(log.visible);
  EXPECT_EQ(log.warp_x, 320);
  EXPECT_EQ(log.warp_y, 240);
  EXPECT_EQ(mouse.read(), (pc::MouseDriver::Status{0, 320, 240}));
}

TEST_F(MouseDriverTest, ThePointerShowsWhileTheCounterIsZero) {
  mouse.reset();
  struct Step {
    bool show;  // else hide
    int count;
    bool visible;
  };
  // From -1 the hide gives -2, so two shows are needed to reach 0. A show at 0 does not count
  // further, so one hide is then enough to hide the pointer again.
  const Step steps[] = {
      {false, -2, false}, {true, -1, false},  {true, 0, true},
      {true, 0, true},    {false, -1, false}, {true, 0, true},
  };
  int i = 0;
  for (const Step& step : steps) {
    if (step.show)
      mouse.show();
    else
      mouse.hide();
    EXPECT_EQ(mouse.show_count(), step.count) << "step " << i;
    EXPECT_EQ(log.visible, step.visible) << "step " << i;
    ++i;
  }
  mouse.on_event(base::PointerMove{100, 200});
  EXPECT_EQ(log.x, 100) << "a shown pointer follows the host's";
  EXPECT_EQ(log.y, 200);
  mouse.hide();
  // Taken after the hide, which may itself run the callback, so that only the move is measured.
  const int shows = log.shows;
  mouse.on_event(base::PointerMove{300, 400});
  EXPECT_EQ(log.shows, shows) << "a hidden pointer is not redrawn";
}

TEST_F(MouseDriverTest, SetPositionClampsAndWarpsTheHostPointer) {
  mouse.reset();
  mouse.set_position(700, -5);
  EXPECT_EQ(log.warp_x, 639);
  EXPECT_EQ(log.warp_y, 0);
  EXPECT_EQ(mouse.read(), (pc::MouseDriver::Status{0, 639, 0}));
  // Host moves are clamped as well: -3 becomes 0 and 900 becomes 479.
  mouse.on_event(base::PointerMove{-3, 900});
  EXPECT_EQ(mouse.read(), (pc::MouseDriver::Status{0, 0, 479}));
}

TEST_F(MouseDriverTest, ChangedTellsWhatTheNextReadBrings) {
  mouse.reset();
  EXPECT_FALSE(mouse.changed());
  // The reset already put the pointer here, so an event with the same position is no change.
  mouse.on_event(base::PointerMove{320, 240});
  EXPECT_FALSE(mouse.changed()) << "no move";
  mouse.on_event(base::PointerMove{321, 240});
  EXPECT_TRUE(mouse.changed());
  mouse.read();
  EXPECT_FALSE(mouse.changed());
  mouse.on_event(base::Buttons{pc::MouseDriver::kRight});
  EXPECT_TRUE(mouse.changed());
  EXPECT_EQ(mouse.read().buttons, pc::MouseDriver::kRight);
  EXPECT_FALSE(mouse.changed());
}

// Function 3 gives the buttons as they are at the read: a click whose press
// and release both came since the previous read leaves nothing; a press
// still held is read.
TEST_F(MouseDriverTest, AReadGivesTheButtonsAsTheyAreNow) {
  mouse.reset();
  mouse.on_event(base::Buttons{1});
  mouse.on_event(base::Buttons{0});
  EXPECT_FALSE(mouse.changed());
  EXPECT_EQ(mouse.read().buttons, 0);
  mouse.on_event(base::Buttons{1});
  mouse.on_event(base::Buttons{0});
  mouse.on_event(base::Buttons{1});
  EXPECT_TRUE(mouse.changed());
  EXPECT_EQ(mouse.read().buttons, 1);
  EXPECT_FALSE(mouse.changed());
  // The loop alternates 4 and 0 and ends on 0. None of it is queued: the read gives only the last
  // state, 2.
  for (int i = 0; i < 20; ++i) mouse.on_event(base::Buttons{i % 2 ? 0 : 4});
  mouse.on_event(base::Buttons{2});
  EXPECT_EQ(mouse.read().buttons, 2);
  EXPECT_FALSE(mouse.changed());
  mouse.on_event(base::Buttons{4});
  mouse.reset();
  EXPECT_FALSE(mouse.changed()) << "a reset takes the buttons held as read";
  EXPECT_EQ(mouse.read().buttons, 4);
}

TEST(MouseDriver, WithoutADriverNothingHappens) {
  int shows = 0, warps = 0;
  pc::MouseDriver mouse(
      false, [&](bool, int, int) { ++shows; }, [&](int, int) { ++warps; });
  EXPECT_FALSE(mouse.reset());
  mouse.show();
  mouse.set_position(1, 1);
  mouse.on_event(base::PointerMove{5, 5});
  EXPECT_FALSE(mouse.changed());
  // Neither count can be negative, so a zero sum means that neither callback ran.
  EXPECT_EQ(shows + warps, 0);
}

pc::REGPACK call33(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  pc::REGPACK r;
  r.r_ax = function;
  // A marker: a test that finds it in BX afterwards knows the call left that register alone.
  r.r_bx = 0x1234;
  r.r_cx = cx;
  r.r_dx = dx;
  pc::intr(0x33, &r);
  return r;
}

TEST(MouseInterrupt, FunctionsZeroToFourThroughTheRegisters) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  pc::REGPACK r = call33(0);
  EXPECT_EQ(r.r_ax, 0xFFFF);
  EXPECT_EQ(r.r_bx, 3);
  r = call33(3);
  EXPECT_EQ(r.r_bx, 0);
  EXPECT_EQ(r.r_cx, 320);
  EXPECT_EQ(r.r_dx, 240);
  call33(1);
  EXPECT_EQ(m.mouse().show_count(), 0);
  call33(2);
  EXPECT_EQ(m.mouse().show_count(), -1);
  // CX is taken as signed: as unsigned, FFF0h would be 65520 and clamp to 639, not 0.
  call33(4, 0xFFF0, 100);  // x = -16
  r = call33(3);
  EXPECT_EQ(r.r_cx, 0);
  EXPECT_EQ(r.r_dx, 100);
  m.mouse().on_event(base::Buttons{pc::MouseDriver::kLeft | pc::MouseDriver::kMiddle});
  EXPECT_EQ(call33(3).r_bx, 5);
}

TEST(MouseInterrupt, WithoutADriverResetAnswersZeroAndReadsChangeNothing) {
  pc::MachineConfig config;
  config.mouse = false;
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  pc::REGPACK r = call33(0);
  EXPECT_EQ(r.r_ax, 0);
  EXPECT_EQ(r.r_bx, 0x1234);
  r = call33(3, 7, 8);
  EXPECT_EQ(r.r_bx, 0x1234);
  EXPECT_EQ(r.r_cx, 7);
  EXPECT_EQ(r.r_dx, 8);
}

TEST(MouseInterrupt, AnIdleReadLoopJumpsToTheScriptMove) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  // The long last wait keeps the script from ending, which would close the machine, while the loop
  // still reads.
  std::istringstream in("wait 3000\nmouse 10 20\nwait 100000\n");
  m.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
  call33(0);
  long loops = 0;
  while (call33(3).r_cx != 10) ++loops;
  EXPECT_EQ(m.clock().now(), 3 * pc::kSecond);
  EXPECT_LT(loops, 1000);
}

TEST(MouseInterrupt, AReadThatFindsAChangeDoesNotIdle) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  std::istringstream in("wait 3000\nmouse 10 20\nwait 100000\n");
  m.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
  call33(0);
  call33(3);
  call33(3);
  // The reads before this find no change and may let time pass, so the starting time is taken only
  // now.
  const pc::Nanos t = m.clock().now();
  m.mouse().on_event(base::PointerMove{1, 2});
  call33(3);
  EXPECT_EQ(m.clock().now(), t);
}

}  // namespace
