// DOS services of the platform: vectors, the timer tick on 1Ch, the InDOS
// byte, break checking and Ctrl-C through vector 23h.
#include <gtest/gtest.h>

#include "breaking_host.h"

#include "pc/dos/dos.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

// Exercises vectors, ticks and break handling by running a Machine's clock forward with delay or
// poll and looking at what the handlers counted. The handlers are plain functions without
// arguments, so their counts live in globals that must be set back before each use. The break
// tests build their machine on a BreakingHost, whose Ctrl-C arrives during a delay; a program end
// shows up as a ProgramExit exception.
int ticks = 0;
void count_tick() {
  ++ticks;
}

using testing_support::BreakingHost;

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { ticks = 0; }
  pc::Machine m;
  // Declared after m, so it is destroyed first and does not outlive the machine it refers to.
  pc::CurrentMachine cm{m};
};

TEST_F(DosTest, VectorsStartOnTheBiosTickAndCanBeReplaced) {
  const pc::InterruptHandler bios = pc::getvect(0x1C);
  ASSERT_NE(bios, nullptr);
  EXPECT_NE(pc::getvect(0x23), nullptr);
  pc::setvect(0x1C, count_tick);
  EXPECT_EQ(pc::getvect(0x1C), count_tick);
  pc::setvect(0x1C, bios);
  EXPECT_EQ(pc::getvect(0x1C), bios);
}

TEST_F(DosTest, TickRunsAtEighteenPointTwoHertz) {
  pc::setvect(0x1C, count_tick);
  pc::delay(10'000);
  // 10 s x 1193182 / 65536 = 182.07 ticks.
  EXPECT_EQ(ticks, 182);
  // In nanoseconds: tick 182 falls at 9.996 s, within the delay, while tick 183 at 10.051 s falls
  // after it.
  EXPECT_EQ(pc::TimerTick::tick_time(182), 9'996'423'010);  // 182 x 65536 / 1193182 s
}

TEST_F(DosTest, IdlePollsJumpToEachTick) {
  pc::setvect(0x1C, count_tick);
  // Nothing else scheduled but the retrace: a long idle reaches every tick.
  int polls = 0;
  while (ticks < 18) {
    m.poll(false);
    ++polls;
  }
  // The clock stands between ticks 18 and 19, so the last poll did not jump over a tick.
  EXPECT_LT(m.clock().now(), pc::TimerTick::tick_time(19));
  EXPECT_GE(m.clock().now(), pc::TimerTick::tick_time(18));
  EXPECT_LT(polls, 200);
}

TEST_F(DosTest, InDosByteAndBreakChecking) {
  std::int8_t* indos = pc::indos_flag();
  ASSERT_NE(indos, nullptr);
  EXPECT_EQ(*indos, 0);
  EXPECT_EQ(pc::indos_flag(), indos) << "the byte stays where it is";
  EXPECT_EQ(pc::getcbrk(), 0);
  pc::setcbrk(1);
  EXPECT_EQ(pc::getcbrk(), 1);
  pc::setcbrk(0);
  EXPECT_EQ(pc::getcbrk(), 0);
}

int exit_list_runs = 0;
void note_exit() {
  ++exit_list_runs;
}

TEST(DosBreak, CtrlCWithoutHandlerEndsAsDosDoes) {
  exit_list_runs = 0;
  pc::Machine m({}, std::make_unique<BreakingHost>());
  pc::CurrentMachine cm(m);
  pc::atexit(note_exit);
  testing::internal::CaptureStdout();
  try {
    pc::delay(10);
    FAIL() << "Ctrl-C should have ended the program";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "^C\n");
  EXPECT_EQ(exit_list_runs, 1);
}

int break_calls = 0;
int go_on() {
  ++break_calls;
  return 1;
}
int give_up() {
  ++break_calls;
  return 0;
}

TEST(DosBreak, CtrlBrkHandlerDecides) {
  // A nonzero return lets the program go on, zero ends it.
  struct Case {
    int (*handler)();
    bool ends;
  } cases[] = {{go_on, false}, {give_up, true}};
  for (const Case& c : cases) {
    break_calls = 0;
    pc::Machine m({}, std::make_unique<BreakingHost>());
    pc::CurrentMachine cm(m);
    pc::ctrlbrk(c.handler);
    testing::internal::CaptureStdout();
    bool ended = false;
    try {
      pc::delay(10);
    } catch (const pc::ProgramExit& e) {
      ended = true;
      EXPECT_EQ(e.status, 1);
    }
    // Ends the capture on both paths, since the next round starts another.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(break_calls, 1);
    EXPECT_EQ(ended, c.ends);
    if (!ended) {
      EXPECT_EQ(m.clock().now(), 10 * pc::kMillisecond) << "the delay ran on";
    }
  }
}

TEST(DosBreak, MachineServesAgainAfterAnExitFromAServicePoint) {
  pc::Machine m({}, std::make_unique<BreakingHost>());
  pc::CurrentMachine cm(m);
  testing::internal::CaptureStdout();
  // The exception leaves from inside delay; the same machine must still deliver ticks afterwards.
  EXPECT_THROW(pc::delay(10), pc::ProgramExit);
  testing::internal::GetCapturedStdout();
  ticks = 0;
  pc::setvect(0x1C, count_tick);
  pc::delay(1000);
  // Tick 18 falls at 0.989 s and tick 19 at 1.044 s, so one second more holds 18.
  EXPECT_EQ(ticks, 18);
}

}  // namespace
