// The BIOS keyboard: codes of host keystrokes, the type-ahead buffer, the
// shift state, int 16h and the run-time library's kbhit and getch.
#include <gtest/gtest.h>

#include <sstream>

#include "base/script.h"
#include "pc/bios/bios.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/key_codes.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"
#include "pc/sound/sample_sink.h"

namespace {

// Checks run from pure key-code translation, through a stand-alone type-ahead ring, to a whole
// machine reached by int 16h, kbhit and getch. Keys enter either directly through on_event or from
// a timed script that the machine plays as device time passes. The DOS-style calls take no machine
// argument, so tests that use them first make one current. Several tests compare the machine's
// clock with the script's times, which shows that waiting ends exactly when the key or lock
// arrives. The last test listens to the line out for the beep of a full buffer.
std::unique_ptr<base::Script> script(const char* text) {
  std::istringstream in(text);
  return std::make_unique<base::Script>(base::Script::parse(in));
}

// A bad name is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value; the test then goes on with whatever the stroke holds.
base::KeyStroke key(const std::string& name) {
  base::KeyStroke k;
  EXPECT_TRUE(base::parse_key(name, k)) << name;
  return k;
}

struct KeyCase {
  const char* name;
  int character, scan;
};

// A character of 0 means that only the scan code tells the key. Modifiers may change either half:
// F1 goes from scan 0x3B to 0x54 with Shift, while a and A share scan 0x1E and differ in
// character. Esc and Ctrl-[ both give 0x1B and are told apart by scan.
constexpr KeyCase kKeys[] = {
    {"Enter", 0x0D, 0x1C},  {"Esc", 0x1B, 0x01},       {"Backspace", 0x08, 0x0E},
    {"Tab", 0x09, 0x0F},    {"Shift-Tab", 0x00, 0x0F}, {"Space", 0x20, 0x39},
    {"F1", 0, 0x3B},        {"F10", 0, 0x44},          {"F11", 0, 0x85},
    {"F12", 0, 0x86},       {"Shift-F1", 0, 0x54},     {"Ctrl-F2", 0, 0x5F},
    {"Alt-F10", 0, 0x71},   {"Up", 0, 0x48},           {"Down", 0, 0x50},
    {"Left", 0, 0x4B},      {"Right", 0, 0x4D},        {"Home", 0, 0x47},
    {"End", 0, 0x4F},       {"PgUp", 0, 0x49},         {"PgDn", 0, 0x51},
    {"Ins", 0, 0x52},       {"Del", 0, 0x53},          {"Ctrl-Left", 0, 0x73},
    {"Alt-X", 0, 0x2D},     {"Alt-M", 0, 0x32},        {"Alt-F", 0, 0x21},
    {"Alt-O", 0, 0x18},     {"Alt-P", 0, 0x19},        {"Alt-S", 0, 0x1F},
    {"Alt-1", 0, 0x78},     {"Alt-0", 0, 0x81},        {"Ctrl-R", 0x12, 0x13},
    {"Ctrl-A", 0x01, 0x1E}, {"Ctrl-Z", 0x1A, 0x2C},    {"Ctrl-[", 0x1B, 0x1A},
    {"~", 0x7E, 0x29},      {"`", 0x60, 0x29},         {"a", 0x61, 0x1E},
    {"A", 0x41, 0x1E},      {"Shift-a", 0x41, 0x1E},   {"+", 0x2B, 0x0D},
    {"-", 0x2D, 0x0C},      {"1", 0x31, 0x02},         {"6", 0x36, 0x07},
    {"?", 0x3F, 0x35},      {"\"", 0x22, 0x28},        {"|", 0x7C, 0x2B},
};

TEST(KeyCodes, HostKeystrokesGetThePcCodes) {
  for (const KeyCase& c : kKeys) {
    const auto word = pc::bios_key_code(key(c.name));
    // The word is dereferenced below, so a keystroke without a code has to end the test here.
    ASSERT_TRUE(word) << c.name;
    EXPECT_EQ(pc::key_character(*word), c.character) << c.name;
    EXPECT_EQ(pc::key_scan(*word), c.scan) << c.name;
  }
}

TEST(KeyCodes, CharactersBeyondAsciiTakeTheirCodePageCodeOrNothing) {
  base::KeyStroke k;
  k.ch = U'\u00E9';  // e acute
  // Code page 437 has this letter at 0x82; the scan half is 0, as no key of its own produces it.
  EXPECT_EQ(pc::bios_key_code(k), pc::key_word(0x82, 0));
  k.ch = U'\u00B0';  // degree sign
  EXPECT_EQ(pc::bios_key_code(k), pc::key_word(0xF8, 0));
  k.ch = U'\u20AC';  // the euro sign has no code
  EXPECT_FALSE(pc::bios_key_code(k));
  EXPECT_FALSE(pc::bios_key_code(key("Ctrl-;"))) << "the BIOS ignores it";
}

TEST(BiosKeyboard, FullBufferDropsTheSixteenthKeyWithABeep) {
  pc::BiosKeyboard kb;
  int beeps = 0;
  kb.set_overflow_beep([&](unsigned hz, unsigned ms) {
    ++beeps;
    EXPECT_GT(hz, 0u);
    EXPECT_GT(ms, 0u);
  });
  // Seventeen letters: a to o fill the 15 places, and p and q are refused, one beep each.
  const std::string letters = "abcdefghijklmnopq";
  for (char c : letters) kb.on_event(key(std::string(1, c)));
  EXPECT_EQ(kb.size(), 15u);
  EXPECT_EQ(beeps, 2) << "p and q found it full";
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::key_character(*kb.take()), letters[i]);
  EXPECT_FALSE(kb.take());
  // The ring goes on after wrapping.
  kb.on_event(key("z"));
  EXPECT_EQ(pc::key_character(*kb.take()), 'z');
}

TEST(BiosKeyboard, FullBufferWithoutABeepHookStillDrops) {
  pc::BiosKeyboard kb;
  // Here put is called directly, so the limit of 15 is shown to hold below on_event too.
  for (int i = 0; i < 16; ++i) kb.put(pc::key_word('x', 0x2D));
  EXPECT_EQ(kb.size(), 15u);
}

class KeyboardTest : public ::testing::Test {
 protected:
  void press(const std::string& name) { m.keyboard().on_event(key(name)); }
  // AL starts as 0x55, a marker that shows whether the call wrote AX: function 0x01 goes in as
  // 0x0155 and must come back so when no key waits.
  pc::REGPACK call16(std::uint8_t function, std::uint16_t flags = 0) {
    pc::REGPACK r;
    r.r_ax = static_cast<std::uint16_t>(function << 8 | 0x55);
    r.r_flags = flags;
    pc::intr(0x16, &r);
    return r;
  }

  pc::Machine m;
  // Declared after the machine it refers to, so it is destroyed first.
  pc::CurrentMachine cm{m};
};

// Three keys take five reads: 0 and 0x3B for F1, 0x61 for a, then 0 and 0x2D for Alt-X.
TEST_F(KeyboardTest, GetchGivesAnExtendedKeyAsZeroThenItsScanCode) {
  press("F1");
  press("a");
  press("Alt-X");
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_TRUE(pc::kbhit()) << "the scan code waits";
  EXPECT_EQ(pc::getch(), 0x3B);
  EXPECT_EQ(pc::getch(), 'a');
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), 0x2D);
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(KeyboardTest, KeyAvailableLeavesTheKeyInTheBuffer) {
  pc::REGPACK r = call16(0x01);
  EXPECT_TRUE(r.r_flags & pc::kZeroFlag) << "no key";
  EXPECT_EQ(r.r_ax, 0x0155) << "AX untouched without a key";

  press("Alt-X");
  for (int i = 0; i < 2; ++i) {
    // The zero flag goes in set, so the call has to clear it to report a key; the empty-buffer
    // call above starts with it clear and has to set it.
    r = call16(0x01, pc::kZeroFlag);
    EXPECT_FALSE(r.r_flags & pc::kZeroFlag);
    EXPECT_EQ(r.r_ax, 0x2D00);
  }
  EXPECT_EQ(call16(0x00).r_ax, 0x2D00);
  EXPECT_TRUE(call16(0x01).r_flags & pc::kZeroFlag);
}

TEST_F(KeyboardTest, ShiftStateKeepsTheLockTogglesAndTheLatestModifiers) {
  // Events fall at 0, 10, 20, 30, 40 and 50 ms, and the delays below sample at 5, 15, 25 and so
  // on, midway between them. Alt disappears at 40 ms because Ins comes without modifiers, and the
  // second Ins turns the insert toggle off again.
  m.set_script(
      script("lock scroll on\nwait 10\nlock caps on\nwait 10\nlock scroll off\n"
             "wait 10\nkey Alt-X\nwait 10\nkey Ins\nwait 10\nkey Ins\nwait 1000\n"));
  const auto shift_state = [&] { return call16(0x02).r_ax & 0xFF; };
  EXPECT_EQ(call16(0x02).r_ax >> 8, 0x02) << "AH is left alone";
  pc::delay(5);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kScrollLock);
  pc::delay(10);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kScrollLock | pc::BiosKeyboard::kCapsLock);
  pc::delay(10);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kCapsLock);
  pc::delay(10);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kCapsLock | pc::BiosKeyboard::kAlt);
  pc::delay(10);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kCapsLock | pc::BiosKeyboard::kInsert);
  pc::delay(10);
  EXPECT_EQ(shift_state(), pc::BiosKeyboard::kCapsLock);
}

TEST_F(KeyboardTest, PollingKbhitIdlesUntilTheScriptKey) {
  m.set_script(script("wait 5000\nkey a\nwait 100000\n"));
  long loops = 0;
  while (!pc::kbhit()) ++loops;
  // An exact match: idling must stop at the key's own time, not at the next retrace after it.
  EXPECT_EQ(m.clock().now(), 5 * pc::kSecond);
  // The virtual clock jumped from one retrace to the next: about 60 a second.
  EXPECT_LT(loops, 1000);
  EXPECT_EQ(pc::getch(), 'a');
}

// A loop on the shift state alone waits for a lock key: device time passes,
// and the first poll after the change finds it without idling again.
TEST_F(KeyboardTest, PollingTheShiftStateIdlesUntilTheScriptLock) {
  m.set_script(script("wait 5000\nlock scroll on\nwait 100000\n"));
  long loops = 0;
  while (!(call16(0x02).r_ax & pc::BiosKeyboard::kScrollLock) && loops < 100000) ++loops;
  EXPECT_EQ(m.clock().now(), 5 * pc::kSecond);
  EXPECT_LT(loops, 1000);
  call16(0x01);
  call16(0x02);
  EXPECT_EQ(m.clock().now(), 5 * pc::kSecond) << "the lock is news to the next polls";
}

TEST_F(KeyboardTest, ReadingAKeyWaitsForIt) {
  m.set_script(script("wait 2000\nkey Esc\nwait 1000\ntype hi\nwait 100000\n"));
  // Scan 0x01 in the high byte and character 0x1B in the low one.
  EXPECT_EQ(call16(0x00).r_ax, 0x011B);
  EXPECT_EQ(m.clock().now(), 2 * pc::kSecond);
  EXPECT_EQ(pc::getch(), 'h');
  EXPECT_EQ(m.clock().now(), 3 * pc::kSecond);
  EXPECT_EQ(pc::getch(), 'i');
  EXPECT_EQ(m.clock().now(), 3 * pc::kSecond + base::Script::kTypeSpacing);
}

TEST_F(KeyboardTest, UnknownFunctionsAndInterruptsLeaveTheRegisters) {
  press("a");
  pc::REGPACK r{0x5501, 2, 3, 4, 5, 6, 7, 8, 9, 0x40};
  const pc::REGPACK before = r;
  pc::intr(0x16, &r);  // AH = 55h
  EXPECT_EQ(r, before);
  pc::intr(0x10, &r);
  EXPECT_EQ(r, before);
  // On int 16h this would peek at the waiting a and return 0x1E61, so an unchanged AX shows that
  // the interrupt number is checked before the function.
  r.r_ax = 0x0100;  // a keyboard function number, for another interrupt
  pc::intr(0x21, &r);
  EXPECT_EQ(r.r_ax, 0x0100);
  EXPECT_EQ(r.r_flags, 0x40);
  EXPECT_EQ(m.keyboard().size(), 1u);
}

}  // namespace

namespace {

// Positions are ignored and blocks simply appended. Silence is not handled apart, so it arrives as
// zeros and an index still stands for a time.
struct Samples final : pc::SampleSink {
  void consume(std::int64_t, const std::int16_t* p, std::size_t n) override {
    s.insert(s.end(), p, p + n);
  }
  std::vector<std::int16_t> s;
};

TEST(MachineKeyboard, AFullBufferBeepsOnTheSpeakerAndGoesQuietAgain) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  Samples out;
  m.audio().line_out().add_sink(out);
  // Fifteen fit; the sixteenth sets off the beep.
  for (int i = 0; i < 16; ++i) m.keyboard().on_event(key("a"));
  pc::delay(100);
  const auto at_ms = [](int ms) { return static_cast<std::size_t>(ms * pc::kLineOutRate / 1000); };
  ASSERT_GE(out.s.size(), at_ms(100));
  int sounding = 0, after = 0;
  for (std::size_t i = 0; i < at_ms(50); ++i) sounding += out.s[i] != 0;
  // The millisecond from 50 to 51 is left out, so the exact sample on which the beep ends does not
  // matter.
  for (std::size_t i = at_ms(51); i < at_ms(100); ++i) after += out.s[i] != 0;
  EXPECT_GT(sounding, static_cast<int>(at_ms(40))) << "a square wave while it beeps";
  EXPECT_EQ(after, 0) << "quiet after the beep";
  // The sink is destroyed before the machine, so it must be detached while both exist.
  m.audio().line_out().remove_sink(out);
}

}  // namespace
