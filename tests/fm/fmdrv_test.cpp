// The FM driver's register traffic, shadow, detection, reset and the record
// editors.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "fm/fmdrv.h"
#include "pc/machine/machine.h"

namespace {

using Write = std::pair<int, int>;  // register, value

// Stands at 388h/389h in place of the chip and keeps the register writes.
class RegisterLog final : public pc::PortDevice {
 public:
  explicit RegisterLog(pc::PortBus& bus) : claim_(bus, *this, {0x388, 0x389}) {}
  // Each read counts twice, once for its port and once in the newest entry of reads_since_write.
  // FFh is returned for both ports, and with it DetectFM finds no chip.
  std::uint8_t read(std::uint16_t port) override {
    ++reads[port - 0x388];
    reads_since_write.back() += 1;
    return 0xFF;
  }
  void write(std::uint16_t port, std::uint8_t value) override {
    // A write to 388h only latches the register number. The pair is logged when the value arrives
    // at 389h, so several values after one index would all be logged under that index. A value
    // sent before any index would show as register -1.
    if (port == 0x388) {
      index = value;
    } else {
      writes.emplace_back(index, value);
    }
    // Opens a new count after each write of either kind. Entry 0 therefore holds the reads made
    // before the first write, and entry n those between write n and the next.
    reads_since_write.push_back(0);
  }
  // Hands over the logged pairs and leaves the log empty, so the next check sees only later
  // writes. The read counters and the latched index are not cleared.
  std::vector<Write> take() { return std::exchange(writes, {}); }

  int index = -1;
  std::vector<Write> writes;
  int reads[2] = {0, 0};
  std::vector<int> reads_since_write{0};

 private:
  // Declared last, so it is built after the fields that read() and write() use and is destroyed
  // before them.
  pc::PortClaim claim_;
};

// With no FM chip in the machine, ports 388h and 389h are left for RegisterLog.
pc::MachineConfig no_chip() {
  pc::MachineConfig c;
  c.fm = false;
  return c;
}

class FmDriverTrace : public ::testing::Test {
 protected:
  // FMRegs is global and would carry one test's octaves and frequencies into the next. The members
  // below are already built when SetUp runs, so log is in place by then.
  void SetUp() override { fm::reset_fmdrv(); }
  pc::Machine m{no_chip()};
  pc::CurrentMachine cm{m};
  RegisterLog log{m.bus()};
};

TEST_F(FmDriverTrace, SetRegWritesIndexThenValueWithSevenAndThirtyFiveReads) {
  const pc::Nanos t0 = m.clock().now();
  fm::SetReg(0xA0, 0x41);
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xA0, 0x41}}));
  // No reads come before the index, 7 follow it and 35 follow the value. With the two writes that
  // makes 2 + 42 = 44 bus accesses, the time checked below.
  EXPECT_EQ(log.reads_since_write, (std::vector<int>{0, 7, 35}));
  EXPECT_EQ(log.reads[0], 7);
  EXPECT_EQ(log.reads[1], 35);
  EXPECT_EQ(m.clock().now() - t0, 44 * pc::kBusCycle);
}

TEST_F(FmDriverTrace, WaitReadsTheStatusPortSixteenTimesPerTen) {
  // Only whole tens count: 19 gives 1 x 16 reads and 25 gives 2 x 16 = 32.
  const struct { int how_long, reads; } cases[] = {{90, 144}, {10, 16}, {19, 16}, {25, 32}};
  for (const auto& c : cases) {
    log.reads[0] = 0;
    fm::Wait(c.how_long);
    EXPECT_EQ(log.reads[0], c.reads) << c.how_long;
  }
  EXPECT_EQ(log.reads[1], 0);
}

TEST_F(FmDriverTrace, SetFreqKeepsTenBits) {
  fm::SetFreq(1, 1500);  // 5DCh: the chip plays 476 (1DCh)
  // Unmasked, the high part of 5DCh would be 05h, and its bit 2 would land in the block field of
  // B0h. Masked to ten bits it is 01h.
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xA0, 0xDC}, {0xB0, 0x01}}));
}

TEST_F(FmDriverTrace, KeyedVoiceAndKeyOffKeepingTheShadow) {
  fm::SetOct(1, 2);
  fm::KeyOn(1);
  log.take();
  fm::SetFreq(1, 577);
  // 577 is 241h, so A0h takes 41h. B0h joins the high bits 02h, block 2 shifted to 08h and the
  // key-on bit 20h into 2Ah.
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xA0, 0x41}, {0xB0, 0x2A}}));
  fm::KeyOff(1);
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xB0, 0x00}}));
  // KeyOff sends a plain 00h to the chip, but the shadow keeps block and frequency as 0Ah. That is
  // how the next KeyOn can send 2Ah without SetOct or SetFreq being called again.
  EXPECT_EQ(fm::FMRegs.fnumhikb[0], 0x0A);
  fm::KeyOn(1);
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xB0, 0x2A}}));
}

TEST_F(FmDriverTrace, SetOctEightOrMoreIsIgnored) {
  fm::SetOct(1, 3);
  log.take();
  // The block sits in bits 2 to 4 of B0h, so an octave of 8 would shift to 20h, the key-on bit.
  // Neither the chip nor the shadow may change; 0Ch is octave 3 from before.
  for (unsigned char octave : {8, 255}) {
    fm::SetOct(1, octave);
    EXPECT_TRUE(log.take().empty()) << int(octave);
    EXPECT_EQ(fm::FMRegs.fnumhikb[0], 0x0C);
  }
  fm::SetOct(1, 7);
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xB0, 0x1C}}));
}

TEST_F(FmDriverTrace, VoicesReachTheirOwnRegisters) {
  fm::SetFeedBk(9, 5);
  fm::SetConn(9, 3);  // only bit 0 counts
  fm::KeyOn(4);
  // Voices count from 1, so voice 9 uses C8h and voice 4 uses B3h. Feedback 5 is shifted to 0Ah,
  // and the connection bit is then added to the shadowed value, giving 0Bh.
  EXPECT_EQ(log.take(), (std::vector<Write>{{0xC8, 0x0A}, {0xC8, 0x0B}, {0xB3, 0x20}}));
  EXPECT_EQ(fm::FMRegs.feedconn[8], 0x0B);
}

TEST_F(FmDriverTrace, ProgramChangeWritesTheOperatorsNeverC0) {
  fm::sbInst ins{};
  const unsigned char fields[10] = {0x21, 0x22, 0x43, 0x44, 0x65, 0x66, 0x87, 0x88, 0x01, 0x02};
  // Fills ten consecutive bytes of the record, modulator and carrier alternating, so the test
  // depends on the field order of sbInst. Ten different values make a swapped pair visible.
  std::memcpy(&ins.modParams, fields, sizeof fields);
  // A nonzero value that must not turn up in the log: voice 5's feedback register, C4h, is absent
  // from the eleven writes expected.
  ins.feedBkConn = 0x0F;
  fm::ProgramChange(5, &ins);  // operator offset 09h, carrier 0Ch
  EXPECT_EQ(log.take(), (std::vector<Write>{{0x01, 0x20},
                                            {0x29, 0x21},
                                            {0x2C, 0x22},
                                            {0x49, 0x43},
                                            {0x4C, 0x44},
                                            {0x69, 0x65},
                                            {0x6C, 0x66},
                                            {0x89, 0x87},
                                            {0x8C, 0x88},
                                            {0xE9, 0x01},
                                            {0xEC, 0x02}}));
}

TEST_F(FmDriverTrace, ResetWithoutChipProgramsZeros) {
  EXPECT_EQ(fm::DetectFM(), 0) << "nothing answers at 388h";
  const fm::sbInst zero{};
  EXPECT_EQ(std::memcmp(&fm::defInst, &zero, sizeof zero), 0);
  log.take();
  fm::FMRegs.fnumlow[3] = 0x99;  // stale shadow, cleared first
  fm::ResetFM();
  const std::vector<Write> w = log.take();
  // 3 global writes, 9 voices x 3 frequency and feedback writes, and 9 voices x 11 from the
  // instrument load: 3 + 27 + 99 = 129.
  ASSERT_EQ(w.size(), 129u);
  EXPECT_EQ(w[0], Write(0x01, 0x00));
  EXPECT_EQ(w[1], Write(0xBD, 0xC0));
  EXPECT_EQ(w[2], Write(0x08, 0x00));
  for (int v = 0; v < 9; ++v) {
    EXPECT_EQ(w[3 + 3 * v], Write(0xA0 + v, 0x00));
    EXPECT_EQ(w[4 + 3 * v], Write(0xB0 + v, 0x00));
    EXPECT_EQ(w[5 + 3 * v], Write(0xC0 + v, 0x00));
  }
  for (int v = 0; v < 9; ++v) {
    // The instrument loads start after the first 30 writes. Each begins by setting bit 5 of
    // register 01h, followed by ten operator writes, so the last voice starts at 30 + 88 = 118.
    const std::size_t at = 30 + 11 * v;
    EXPECT_EQ(w[at], Write(0x01, 0x20));
    EXPECT_EQ(w[at + 1].first, 0x20 + fm::regBaseTable[v]);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(w[at + i].second, 0x00);
  }
  EXPECT_EQ(fm::FMRegs.rythmdep, 0xC0);
  EXPECT_EQ(fm::FMRegs.fnumlow[3], 0x00);
}

TEST(FmDriverChip, DetectionFindsTheChipAndFillsTheDefaultInstrument) {
  // defInst is global and outlives a test. Clearing it first means that the strings and bytes
  // checked below come from this DetectFM call.
  fm::defInst = {};
  pc::Machine m;
  pc::CurrentMachine cm(m);
  EXPECT_EQ(fm::DetectFM(), 1);
  EXPECT_STREQ(fm::defInst.fileId, "SBI");
  EXPECT_STREQ(fm::defInst.instName, "FM Default Voice");
  const unsigned char expect[13] = {0x01, 0x11, 0x4F, 0x00, 0xF1, 0xF2, 0x53,
                                    0x74, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(&fm::defInst.modParams, expect, sizeof expect), 0);
  // The chip is left with its timers stopped and flags clear.
  EXPECT_EQ(m.audio().opl2()->status(), 0x06);
  fm::ResetFM();
  EXPECT_EQ(m.audio().opl2()->reg(0x20), 0x01);
  EXPECT_EQ(m.audio().opl2()->reg(0x23), 0x11);
  EXPECT_EQ(m.audio().opl2()->reg(0x92), 0x53);  // voice 3's modulator, offset 02h
  // 95h is base 80h plus operator offset 15h, the carrier of voice 9, and 92h is the same voice's
  // modulator at 12h. These checks therefore look at the last voice that ResetFM loads.
  EXPECT_EQ(m.audio().opl2()->reg(0x95), 0x74);
}

TEST(FmDriverChip, CopyDefInstCopiesAllThirtyNineBytes) {
  fm::defInst = {};
  // The fill differs from the zeroed copy in every byte, so a copy that stops short fails the
  // comparison.
  std::memset(&fm::defInst, 0x5A, sizeof fm::defInst);
  fm::sbInst copy{};
  fm::CopyDefInst(copy);
  EXPECT_EQ(std::memcmp(&copy, &fm::defInst, 39), 0);
  fm::defInst = {};
}

struct EditCase {
  const char* name;
  // A plain function pointer; the lambdas in the table convert to it because they capture nothing.
  void (*edit)(fm::sbInst*, unsigned char);
  std::size_t mod_offset;  // of the modulator's byte; the carrier's follows
  unsigned char before, after;
};

// Values too wide for their field are cut to its bits, not clamped, and the neighbouring bits
// stay. Level 70 is 46h, its low six bits are 06h, and C0h becomes C6h. Scaling 6 keeps 2, which
// in the top two bits turns FFh into BFh.
const EditCase kEdits[] = {
    {"SetLevel 70", [](fm::sbInst* i, unsigned char c) { fm::SetLevel(i, c, 70); },
     offsetof(fm::sbInst, modScalOut), 0xC0, 0xC6},
    {"SetOutputScaling 6", [](fm::sbInst* i, unsigned char c) { fm::SetOutputScaling(i, c, 6); },
     offsetof(fm::sbInst, modScalOut), 0xFF, 0xBF},
    {"SelectWave 7", [](fm::sbInst* i, unsigned char c) { fm::SelectWave(i, c, 7); },
     offsetof(fm::sbInst, modWaveSel), 0xF0, 0xF3},
    {"SustainOn", [](fm::sbInst* i, unsigned char c) { fm::SustainOn(i, c); },
     offsetof(fm::sbInst, modParams), 0x01, 0x21},
    {"SustainOff", [](fm::sbInst* i, unsigned char c) { fm::SustainOff(i, c); },
     offsetof(fm::sbInst, modParams), 0xFF, 0xDF},
    {"ScalingOn", [](fm::sbInst* i, unsigned char c) { fm::ScalingOn(i, c); },
     offsetof(fm::sbInst, modParams), 0x01, 0x11},
    {"ScalingOff", [](fm::sbInst* i, unsigned char c) { fm::ScalingOff(i, c); },
     offsetof(fm::sbInst, modParams), 0xFF, 0xEF},
    {"SetMultiple 0x1F", [](fm::sbInst* i, unsigned char c) { fm::SetMultiple(i, c, 0x1F); },
     offsetof(fm::sbInst, modParams), 0xA0, 0xAF},
    {"SetAttack 0x1C", [](fm::sbInst* i, unsigned char c) { fm::SetAttack(i, c, 0x1C); },
     offsetof(fm::sbInst, modAttkDec), 0x05, 0xC5},
    {"SetDecay 0x13", [](fm::sbInst* i, unsigned char c) { fm::SetDecay(i, c, 0x13); },
     offsetof(fm::sbInst, modAttkDec), 0x50, 0x53},
    {"SetSustain 0x29", [](fm::sbInst* i, unsigned char c) { fm::SetSustain(i, c, 0x29); },
     offsetof(fm::sbInst, modSustRel), 0x07, 0x97},
    {"SetRelease 0x2B", [](fm::sbInst* i, unsigned char c) { fm::SetRelease(i, c, 0x2B); },
     offsetof(fm::sbInst, modSustRel), 0x70, 0x7B},
};

TEST(FmRecordEditors, CellSelectsModulatorCarrierOrBoth) {
  for (const EditCase& e : kEdits) {
    // 0 edits the modulator, 1 the carrier and 2 both. Any other cell, here 3 and 255, must leave
    // both bytes alone.
    for (unsigned char cell : {0, 1, 2, 3, 255}) {
      SCOPED_TRACE(std::string(e.name) + " cell " + std::to_string(cell));
      fm::sbInst ins{};
      auto* bytes = reinterpret_cast<unsigned char*>(&ins);
      bytes[e.mod_offset] = bytes[e.mod_offset + 1] = e.before;
      e.edit(&ins, cell);
      EXPECT_EQ(bytes[e.mod_offset], (cell == 0 || cell == 2) ? e.after : e.before);
      EXPECT_EQ(bytes[e.mod_offset + 1], (cell == 1 || cell == 2) ? e.after : e.before);
    }
  }
}

}  // namespace
