// The machine's clock, bus and service point: device time, port costs, the
// idle rule and the script's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/event.h"
#include "base/script.h"
#include "e2e/run.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bus/timer_tick.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"
#include "pc/dos/sound.h"
#include "pc/machine/machine.h"

namespace {

class Latch final : public pc::PortDevice {
 public:
  explicit Latch(pc::PortBus& bus) : claim_(bus, *this, {0x300, 0x301}) {}
  std::uint8_t read(std::uint16_t port) override { return port == 0x300 ? value : 0x5A; }
  void write(std::uint16_t, std::uint8_t v) override { value = v; }
  std::uint8_t value = 0;

 private:
  pc::PortClaim claim_;
};

struct Counter final : pc::ServiceClient {
  explicit Counter(pc::Clock& c) : clock(c) {}
  void on_event(const base::Event& e) override {
    if (std::holds_alternative<base::KeyStroke>(e)) keys.push_back(clock.now());
  }
  pc::Clock& clock;
  std::vector<pc::Nanos> keys;
};

std::unique_ptr<base::Script> script(const char* text) {
  std::istringstream in(text);
  return std::make_unique<base::Script>(base::Script::parse(in));
}

// A window's host without a window, keeping what the machine's idle waits
// asked of it.
class WaitingHost final : public host::Host {
 public:
  explicit WaitingHost(std::vector<std::int64_t>& waits) : waits_(waits) {}
  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>&) override {}
  void present(const host::Presentation&) override {}
  void warp_pointer(int, int) override {}
  void wait_for_input(std::int64_t timeout_ns) override { waits_.push_back(timeout_ns); }
  host::SoundOutput* sound_output() override { return &output_; }

 private:
  struct NullOutput final : host::SoundOutput {
    void push(const std::int16_t*, std::size_t) override {}
    void push_silence(std::size_t) override {}
    std::uint64_t underruns() const override { return 0; }
  };
  std::vector<std::int64_t>& waits_;
  NullOutput output_;
};

class MachineTest : public ::testing::Test {
 protected:
  pc::Machine m;
  pc::CurrentMachine cm{m};
};

TEST_F(MachineTest, EveryPortAccessCostsOneBusCycle) {
  Latch latch(m.bus());
  const pc::Nanos t0 = m.clock().now();
  pc::outportb(0x300, 0x42);
  EXPECT_EQ(pc::inportb(0x300), 0x42);
  EXPECT_EQ(pc::inportb(0x301), 0x5A);
  EXPECT_EQ(pc::inportb(0x302), 0xFF) << "an unclaimed port reads FFh";
  EXPECT_EQ(m.clock().now() - t0, 4 * pc::kBusCycle);
}

TEST_F(MachineTest, ReleasedPortsReadFFh) {
  {
    Latch latch(m.bus());
    EXPECT_TRUE(m.bus().claimed(0x300));
  }
  EXPECT_FALSE(m.bus().claimed(0x300));
  EXPECT_EQ(pc::inportb(0x300), 0xFF);
}

TEST_F(MachineTest, InterruptControllerCountsEndOfInterrupt) {
  pc::outportb(0x20, 0x20);
  pc::outportb(0x20, 0x0B);  // not an EOI
  EXPECT_EQ(m.pic().end_of_interrupts(), 1u);
}

TEST_F(MachineTest, DelayLetsExactlyThatMuchDeviceTimePass) {
  const pc::Nanos t0 = m.clock().now();
  pc::delay(2500);
  EXPECT_EQ(m.clock().now() - t0, 2500 * pc::kMillisecond);
}

TEST_F(MachineTest, RetraceBitFollowsSixtyHertzFrames) {
  // Wait for the end of a retrace, then for the start of the next one.
  while (pc::inportb(0x3DA) & 0x08) {
  }
  while (!(pc::inportb(0x3DA) & 0x08)) {
  }
  const pc::Nanos start = m.clock().now();
  EXPECT_LT(start % pc::VgaStatus::kFrame, 2 * pc::kBusCycle);
  while (pc::inportb(0x3DA) & 0x08) {
  }
  while (!(pc::inportb(0x3DA) & 0x08)) {
  }
  EXPECT_NEAR(static_cast<double>(m.clock().now() - start), pc::VgaStatus::kFrame,
              2 * pc::kBusCycle);
}

// The first timer tick after device time `t`.
pc::Nanos next_tick(pc::Nanos t) {
  auto n = static_cast<std::uint64_t>(t / pc::TimerTick::tick_time(1));
  while (pc::TimerTick::tick_time(n) <= t) ++n;
  return pc::TimerTick::tick_time(n);
}

// In real time an idle, silent program sleeps until its next event (the
// timer tick here) or host input, not in short steps; a sounding one wakes
// to feed the sound device. Each wait of a millisecond or more is whole
// milliseconds, the host's unit, so that no fraction of one is left to
// sleep after it. The host returns at once here, so the waits count down to
// each tick as the wall clock goes on: where a wait falls in a tick's time
// is read from the clock around it, however late a loaded machine runs the
// test.
TEST(MachineIdle, ARealTimeIdleWaitSleepsUntilTheNextTickOrSoundNeed) {
  std::vector<std::int64_t> waits;
  // How long after each wait the next tick was, by the clock read around it;
  // 0 when a tick came during it.
  std::vector<pc::Nanos> clear_by;
  pc::Machine m({}, std::make_unique<WaitingHost>(waits));
  pc::CurrentMachine cm(m);
  auto idle = [&] {
    const pc::Nanos before = m.clock().now();
    m.idle_wait();
    const pc::Nanos after = m.clock().now(), tick = next_tick(before);
    clear_by.push_back(next_tick(after) == tick ? tick - after : 0);
  };
  ASSERT_TRUE(e2e::wait_until("an idle wait of more than 20 ms", [&] {
    idle();
    return waits.back() > 20 * pc::kMillisecond;
  }));
  ASSERT_EQ(waits.size(), clear_by.size());
  for (std::size_t i = 0; i < waits.size(); ++i) {
    if (clear_by[i] >= pc::kMillisecond) {
      EXPECT_EQ(waits[i] % pc::kMillisecond, 0) << waits[i];
    }
    EXPECT_LT(waits[i], pc::TimerTick::tick_time(1) + pc::kMillisecond);
  }

  waits.clear();
  clear_by.clear();
  pc::sound(1000);
  // Each wait is the interval, unless the program was held up between its
  // reads of the clock, or the tick comes first.
  const pc::Nanos clear = pc::LineOut::kLiveInterval + pc::kMillisecond;
  std::vector<std::int64_t> clear_waits;
  ASSERT_TRUE(e2e::wait_until("20 idle waits clear of a tick", [&] {
    idle();
    if (clear_by.back() >= clear) clear_waits.push_back(waits.back());
    return clear_waits.size() >= 20;
  }));
  for (std::int64_t w : waits) EXPECT_LE(w, pc::LineOut::kLiveInterval + pc::kMillisecond);
  for (std::int64_t w : clear_waits) EXPECT_EQ(w % pc::kMillisecond, 0) << w;
  std::nth_element(clear_waits.begin(), clear_waits.begin() + 10, clear_waits.end());
  EXPECT_EQ(clear_waits[10], pc::LineOut::kLiveInterval);
  pc::nosound();
}

TEST_F(MachineTest, IdlePollsJumpToTheNextScriptEvent) {
  Counter counter(m.clock());
  m.attach(counter);
  m.set_script(script("wait 5000\nkey a\nwait 100000\n"));
  int polls = 0;
  while (counter.keys.empty()) {
    m.poll(false);
    ++polls;
  }
  EXPECT_EQ(counter.keys.front(), 5000 * pc::kMillisecond);
  // Only the retraces on the way stop an idle program: about 60 a second.
  EXPECT_LT(polls, 1000);
  m.detach(counter);
}

// A key in the buffer is input the program has yet to look for: the polls
// a loop makes before it comes to the key (the pointer emulation reads the
// lock keys twice first) let no time pass. A loop that never takes the key
// still idles on to its next event.
TEST_F(MachineTest, AKeyWaitingInTheBufferIsNoIdle) {
  m.set_script(script("wait 5000\n"));
  m.keyboard().on_event(base::KeyStroke{base::Key::Character, U'a'});
  const pc::Nanos t0 = m.clock().now();
  m.poll(false);
  m.poll(false);
  EXPECT_EQ(m.clock().now(), t0);
  ASSERT_TRUE(pc::bios_key_waiting(m));
  EXPECT_EQ(m.clock().now(), t0);
  for (int i = 0; i < 20; ++i) m.poll(false);
  EXPECT_GT(m.clock().now(), t0);
  EXPECT_TRUE(m.keyboard().peek()) << "the key stays for the program";
}

TEST_F(MachineTest, APollAfterWorkDoesNotIdle) {
  Latch latch(m.bus());
  const pc::Nanos t0 = m.clock().now();
  for (int i = 0; i < 100; ++i) {
    pc::outportb(0x300, 1);
    m.poll(false);
  }
  EXPECT_EQ(m.clock().now() - t0, 100 * pc::kBusCycle);
}

TEST_F(MachineTest, ScriptEndClosesAndTheCloseHandlerRuns) {
  int closed = 0;
  m.set_close_handler([&] { ++closed; });
  m.set_script(script("wait 10\n"));
  pc::delay(20);
  EXPECT_EQ(closed, 1);
}

TEST_F(MachineTest, DefaultCloseExitsWithStatusZero) {
  m.set_script(script("quit\n"));
  try {
    pc::delay(1);
    FAIL() << "close should have ended the program";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

int order_log[4];
int order_n = 0;
void first() {
  order_log[order_n++] = 1;
}
void second() {
  order_log[order_n++] = 2;
}

TEST_F(MachineTest, ExitRunsTheExitListLatestFirstAbortSkipsIt) {
  order_n = 0;
  pc::atexit(first);
  pc::atexit(second);
  EXPECT_THROW(pc::exit(7), pc::ProgramExit);
  ASSERT_EQ(order_n, 2);
  EXPECT_EQ(order_log[0], 2);
  EXPECT_EQ(order_log[1], 1);

  pc::Machine other;
  pc::CurrentMachine c(other);
  order_n = 0;
  pc::atexit(first);
  try {
    pc::abort();
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
  EXPECT_EQ(order_n, 0);
}

TEST_F(MachineTest, ExitListHoldsThirtyTwo) {
  for (int i = 0; i < 32; ++i) EXPECT_EQ(pc::atexit(first), 0);
  EXPECT_NE(pc::atexit(first), 0);
}

TEST(Machine, TraceRecordsEveryPortWrite) {
  const std::string path = ::testing::TempDir() + "trace.txt";
  {
    pc::MachineConfig config;
    config.trace_ports = path;
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    pc::outportb(0x388, 0x01);
    pc::inportb(0x388);
    pc::outportb(0x389, 0x20);
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "1 388 01\n3 389 20\n");
}

TEST(Machine, UnwritableTraceIsAConfigError) {
  pc::MachineConfig config;
  config.trace_ports = "/nonexistent/dir/trace.txt";
  EXPECT_THROW(pc::Machine m(config), pc::ConfigError);
}

}  // namespace
