// The OPL2 model's ports, register file, timers and status register.
#include <gtest/gtest.h>

#include "pc/dos/ports.h"
#include "pc/machine/machine.h"

namespace {

using pc::inportb;
using pc::outportb;

void chip_write(std::uint8_t index, std::uint8_t value) {
  outportb(0x388, index);
  outportb(0x389, value);
}

class Opl2Test : public ::testing::Test {
 protected:
  pc::Opl2& chip() { return *m.audio().opl2(); }
  // Lets device time reach `t` without a bus access.
  std::uint8_t status_at(pc::Nanos t) {
    m.clock().wait_until(t);
    return chip().status();
  }

  pc::Machine m;
  pc::CurrentMachine cm{m};
};

TEST_F(Opl2Test, RestingStatusReadsOplTwoIdAndDataPortReadsFFh) {
  EXPECT_EQ(inportb(0x388), 0x06);
  EXPECT_EQ(inportb(0x389), 0xFF);
  EXPECT_EQ(inportb(0x38A), 0xFF) << "the OPL3's second bank is not there";
}

TEST_F(Opl2Test, RegisterFileKeepsWhatIsWritten) {
  chip_write(0xA0, 0x41);
  chip_write(0xB0, 0x2A);
  EXPECT_EQ(chip().reg(0xA0), 0x41);
  EXPECT_EQ(chip().reg(0xB0), 0x2A);
}

struct TimerCase {
  const char* name;
  std::uint8_t preset_register, preset, control, flag;
  pc::Nanos period;
};

const TimerCase kTimerCases[] = {
    {"timer 1 FFh: one 80 us step", 0x02, 0xFF, 0x21, 0x40, 80 * pc::kMicrosecond},
    {"timer 1 F0h: 16 steps", 0x02, 0xF0, 0x21, 0x40, 16 * 80 * pc::kMicrosecond},
    {"timer 2 FFh: one 320 us step", 0x03, 0xFF, 0x42, 0x20, 320 * pc::kMicrosecond},
    {"timer 2 00h: 256 steps", 0x03, 0x00, 0x42, 0x20, 256 * 320 * pc::kMicrosecond},
};

TEST_F(Opl2Test, StartedTimerOverflowsAfterItsPeriodAndRaisesIrq) {
  for (const TimerCase& c : kTimerCases) {
    SCOPED_TRACE(c.name);
    chip_write(0x04, 0x60);  // stop and mask both
    chip_write(0x04, 0x80);
    chip_write(c.preset_register, c.preset);
    chip_write(0x04, c.control);
    const pc::Nanos started = m.clock().now();
    EXPECT_EQ(status_at(started + c.period - 1), 0x06);
    EXPECT_EQ(status_at(started + c.period), 0x80 | c.flag | 0x06);
    // The flag stays until reset by bit 7, which ignores the other bits.
    EXPECT_EQ(status_at(started + 5 * c.period), 0x80 | c.flag | 0x06);
    chip_write(0x04, 0xFF);
    EXPECT_EQ(chip().status(), 0x06);
    // Still running, reloaded from the preset: the next overflow comes.
    EXPECT_EQ(status_at(started + 7 * c.period), 0x80 | c.flag | 0x06);
  }
}

TEST_F(Opl2Test, MaskedTimerRaisesNoFlag) {
  chip_write(0x02, 0xFF);
  chip_write(0x04, 0x41);  // timer 1 started but masked
  EXPECT_EQ(status_at(m.clock().now() + 10 * pc::kMillisecond), 0x06);
  chip_write(0x04, 0x00);  // stopped
  chip_write(0x04, 0x01);  // started again, unmasked
  const pc::Nanos started = m.clock().now();
  EXPECT_EQ(status_at(started + 80 * pc::kMicrosecond), 0xC6);
}

TEST_F(Opl2Test, StoppedTimerNeverOverflows) {
  chip_write(0x02, 0xFF);
  chip_write(0x04, 0x21);
  chip_write(0x04, 0x20);  // stopped before its first step ended
  EXPECT_EQ(status_at(m.clock().now() + pc::kSecond), 0x06);
}

TEST_F(Opl2Test, DetectionReadsSeeTimerOneThroughBusTime) {
  // The driver's detection: 144 status reads after the start are 144 us.
  chip_write(0x02, 0xFF);
  chip_write(0x04, 0x21);
  std::uint8_t s = 0;
  for (int i = 0; i < 144; ++i) s = inportb(0x388);
  EXPECT_EQ(s & 0xE0, 0xC0);
}

TEST(Opl2Absent, NoChipWithoutFm) {
  pc::MachineConfig config;
  config.fm = false;
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  EXPECT_EQ(m.audio().opl2(), nullptr);
  EXPECT_EQ(inportb(0x388), 0xFF);
  EXPECT_EQ(inportb(0x389), 0xFF);
}

}  // namespace
