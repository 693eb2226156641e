// The timer service: its two-slot lists and return codes, the hook on 1Ch,
// the busy and re-entrancy tests, end-of-interrupt, the vector put back at
// exit, and Ctrl-C swallowed.
#include <gtest/gtest.h>

#include "breaking_host.h"

#include "input/tick.h"
#include "pc/dos/dos.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

// Timer functions take no arguments, so the only trace they can leave is in these file-level
// counters, which SetUp zeroes before each fixture test.
int f_calls = 0, g_calls = 0, h_calls = 0, old_calls = 0;
void f() {
  ++f_calls;
}
void g() {
  ++g_calls;
}
void h() {
  ++h_calls;
}
void old_handler() {
  ++old_calls;
}
// A tick function during which the next tick arrives.
void nested() {
  ++f_calls;
  // Goes through the vector again while the outer tick is still inside this function. The
  // recursion ends only because the inner tick skips the timer list.
  pc::getvect(0x1C)();
}

class TickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_calls = g_calls = h_calls = old_calls = 0;
    // Must be in place before a test installs a timer, so that chaining and restoring can be told
    // apart from a vector left alone.
    pc::setvect(0x1C, old_handler);
  }
  void TearDown() override {
    // The timer and break lists are globals that outlive the fixture's machine, so entries left
    // here would leak into the next test. The break list is drained from slot 0 because later
    // entries move down.
    input::remove_timer(nullptr);
    while (input::__nc_brks > 0) input::remove_cbrk(input::__c_brks[0]);
  }
  // Raises interrupt 1Ch once, as the BIOS does on a tick.
  void tick() { pc::getvect(0x1C)(); }

  // Declared before cm, which is built from it and so must also be destroyed first.
  pc::Machine m;
  pc::CurrentMachine cm{m};
};

TEST_F(TickTest, FirstInstallHooksChainsAndArmsBreak) {
  EXPECT_EQ(input::install_timer(f), 0);
  EXPECT_EQ(pc::getvect(0x1C), input::__tick__);
  EXPECT_EQ(input::__otimer, old_handler);
  EXPECT_EQ(input::dosbusy_fl, pc::indos_flag());
  EXPECT_EQ(pc::getcbrk(), 1);
  EXPECT_EQ(input::__nc_brks, 1) << "the null break entry takes a slot";
  EXPECT_EQ(input::__c_brks[0], nullptr);
  tick();
  EXPECT_EQ(f_calls, 1);
  EXPECT_EQ(old_calls, 1);
}

TEST_F(TickTest, ListOfTwoWithItsReturnCodes) {
  EXPECT_EQ(input::install_timer(f), 0);
  // A repeat succeeds without taking a slot: the count stays 1, g still fits, and only h finds
  // both slots used.
  EXPECT_EQ(input::install_timer(f), 0) << "already there";
  EXPECT_EQ(input::__ntimers, 1);
  EXPECT_EQ(input::install_timer(g), 0);
  EXPECT_EQ(input::install_timer(h), 1) << "full";
  EXPECT_EQ(input::__ntimers, 2);
  EXPECT_EQ(input::__timers[0], f);
  EXPECT_EQ(input::__timers[1], g);

  EXPECT_EQ(input::remove_timer(h), 1) << "never added";
  EXPECT_EQ(input::remove_timer(f), 0);
  EXPECT_EQ(input::__ntimers, 1);
  EXPECT_EQ(input::__timers[0], g) << "the later entry moves down";
  EXPECT_EQ(input::remove_timer(g), 0);
  EXPECT_EQ(input::remove_timer(g), 1) << "empty list";
  EXPECT_EQ(pc::getvect(0x1C), input::__tick__) << "removing one by one does not unhook";
}

// The list is empty here but the vector is still hooked, so an install must not take a count of 0
// to mean the vector is free. Saving __tick__ as the old handler would make each tick call itself.
TEST_F(TickTest, AfterEmptyingTheListANewFunctionIsNotHookedTwice) {
  input::install_timer(f);
  input::install_timer(g);
  input::remove_timer(f);
  input::remove_timer(g);
  EXPECT_EQ(input::install_timer(h), 0);
  EXPECT_EQ(pc::getvect(0x1C), input::__tick__);
  EXPECT_EQ(input::__otimer, old_handler) << "the saved handler stays";
  tick();
  EXPECT_EQ(h_calls, 1);
  EXPECT_EQ(old_calls, 1) << "no chain to ourselves";
}

TEST_F(TickTest, RemoveNullUnhooksAndEmpties) {
  EXPECT_EQ(input::remove_timer(nullptr), 0) << "nothing was hooked";
  EXPECT_EQ(pc::getvect(0x1C), old_handler);
  input::install_timer(f);
  EXPECT_EQ(input::remove_timer(nullptr), 0);
  EXPECT_EQ(pc::getvect(0x1C), old_handler);
  EXPECT_EQ(input::__ntimers, 0);
}

TEST_F(TickTest, EndOfInterruptFirstThenChainEvenWhenBusy) {
  input::install_timer(f);
  // A baseline, so that the difference counts only the two ticks below, the busy one included.
  const std::uint64_t eoi = m.pic().end_of_interrupts();
  *pc::indos_flag() = 1;
  tick();
  EXPECT_EQ(f_calls, 0) << "DOS busy: this tick's calls are dropped";
  EXPECT_EQ(old_calls, 1);
  *pc::indos_flag() = 0;
  tick();
  EXPECT_EQ(f_calls, 1) << "not deferred";
  EXPECT_EQ(m.pic().end_of_interrupts() - eoi, 2u);
}

// The outer tick runs nested once; the inner one skips the list, so f_calls stays 1, yet both
// chain and both signal end of interrupt.
TEST_F(TickTest, TickDuringATickIsDropped) {
  input::install_timer(nested);
  const std::uint64_t eoi = m.pic().end_of_interrupts();
  tick();
  EXPECT_EQ(f_calls, 1);
  EXPECT_EQ(old_calls, 2) << "the nested tick still chains";
  EXPECT_EQ(m.pic().end_of_interrupts() - eoi, 2u);
  // Back at 0, or each later tick would be taken for a nested one and dropped.
  EXPECT_EQ(input::in_fl, 0);
}

TEST_F(TickTest, TimerTickDrivesTheFunctions) {
  input::install_timer(f);
  // The PC timer ticks about 18.2 times a second, so 1000 ms hold 18 whole ticks.
  pc::delay(1000);
  EXPECT_EQ(f_calls, 18);
  EXPECT_EQ(m.pic().end_of_interrupts(), 18u);
}

void fill_exit_list() {}

TEST_F(TickTest, FullExitListRefusesAndHooksNothing) {
  // Registers the same function until atexit reports failure, so the test needs no knowledge of
  // the list's size.
  while (pc::atexit(fill_exit_list) == 0) {
  }
  EXPECT_EQ(input::install_timer(f), 2);
  EXPECT_EQ(pc::getvect(0x1C), old_handler);
  EXPECT_EQ(input::__ntimers, 0);
  EXPECT_EQ(input::__otimer, nullptr) << "a later install may still hook";
}

TEST_F(TickTest, ExitPutsTheVectorBack) {
  input::install_timer(f);
  // pc::exit throws instead of ending the process, which lets the test look at the vector
  // afterwards.
  EXPECT_THROW(pc::exit(0), pc::ProgramExit);
  EXPECT_EQ(pc::getvect(0x1C), old_handler);
}

TEST_F(TickTest, BreakList) {
  EXPECT_EQ(input::install_cbrk(f), 0);
  EXPECT_EQ(pc::getcbrk(), 1);
  EXPECT_EQ(input::install_cbrk(f), 0);
  // Null fills the second slot like a real function, which is why g is refused next.
  EXPECT_EQ(input::install_cbrk(nullptr), 0);
  EXPECT_EQ(input::install_cbrk(g), 1);
  EXPECT_EQ(input::remove_cbrk(g), 1);
  EXPECT_EQ(input::remove_cbrk(f), 0);
  EXPECT_EQ(input::__c_brks[0], nullptr);
  EXPECT_EQ(input::remove_cbrk(nullptr), 0) << "null is looked up like any other";
  EXPECT_EQ(input::remove_cbrk(nullptr), 1);
  EXPECT_EQ(input::__cbrk(), 1);
}

using testing_support::BreakingHost;

TEST(TickBreak, CtrlCNeverEndsTheProgramOnceInstalled) {
  pc::Machine m({}, std::make_unique<BreakingHost>());
  pc::CurrentMachine cm(m);
  input::install_timer(f);
  EXPECT_NO_THROW(pc::delay(100));
  EXPECT_EQ(m.clock().now(), 100 * pc::kMillisecond);
  // No TearDown runs for a plain TEST, so the global lists are emptied by hand, including the null
  // break entry that install_timer added.
  input::remove_timer(nullptr);
  input::remove_cbrk(nullptr);
}

}  // namespace
