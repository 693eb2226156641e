// Pointer and keyboard input: the mouse driver's layer, and the pointer the
// keyboard drives when there is no driver.
#include "base/script.h"
#include "pc/bios/bios.h"
#include "pc/bios/keyboard.h"
#include "pc/display/graphics.h"
#include "toolkit_fixture.h"

namespace {

using namespace input;

// Each test injects keys or pointer events into a fresh machine, then calls the input functions
// and checks their globals, the screen's pixels and what is left in the keyboard buffer. Emulation
// has no mouse, so keys move a pointer that is painted into the screen itself; Driver has one,
// reached through interrupt 0x33. An injected key shows in the checked state once mouse_read or
// mkbhit has run, so each step is a key followed by a read.
base::KeyStroke k(const char* name) {
  base::KeyStroke s;
  EXPECT_TRUE(base::parse_key(name, s)) << name;
  return s;
}

class Emulation : public test::Toolkit {
 protected:
  Emulation() : Toolkit(/*mouse=*/false) {}
};

class Driver : public test::Toolkit {};

TEST_F(Emulation, StartsAtTheCentreHidden) {
  EXPECT_EQ(emulacao, 1);
  EXPECT_EQ(mousex, 319);
  EXPECT_EQ(mousey, 239);
  EXPECT_EQ(incr, 8);
  EXPECT_EQ(cursor_active, 0);
}

TEST_F(Emulation, ThePointerIsDrawnAndTakenAwayExactly) {
  const auto before = screen();
  cursor_on();
  EXPECT_EQ(pixel(319, 239), 15) << "white outline at the hot spot";
  EXPECT_EQ(pixel(321, 241), 0) << "black inside";
  EXPECT_NE(screen(), before);
  cursor_off();
  EXPECT_EQ(screen(), before);
}

TEST_F(Emulation, AtTheRightEdgeOnlyFourColumnsAreSavedAndRestored) {
  // With 639 as the last column the hot spot is at 636, which leaves columns 636 to 639 for the
  // shape.
  mouse_move(pc::getmaxx() - 3, 100);
  const auto before = screen();
  cursor_on();
  EXPECT_EQ(pixel(639, 100), 15) << "the shape is cut at the edge";
  for (int y = 0; y < 480; ++y) EXPECT_EQ(pixel(0, y), before[y * 640]) << "no wrap to the left";
  cursor_off();
  EXPECT_EQ(screen(), before);
}

TEST_F(Emulation, ShowAndHideDoNotNest) {
  const auto before = screen();
  cursor_on();
  // A second show must not save the background again: it would save the pointer's own pixels, and
  // cursor_off would put them back.
  cursor_on();
  cursor_off();
  EXPECT_EQ(cursor_active, 0);
  EXPECT_EQ(screen(), before);
}

TEST_F(Emulation, ArrowsMoveByTheStepAndStopAtTheEdge) {
  mouse_move(5, 100);
  key(k("Left"));
  mouse_read();
  EXPECT_EQ(mousex, 0);
  key(k("PgUp"));
  mouse_read();
  key(k("Down"));
  mouse_read();
  // 100 + 32: after PgUp an arrow moves 32 pixels instead of the starting 8.
  EXPECT_EQ(mousey, 132);
  key(k("Home"));
  mouse_read();
  key(k("Right"));
  mouse_read();
  EXPECT_EQ(mousex, 1);
  EXPECT_EQ(pc::kbhit(), 0) << "pointer keys never reach the application";
}

TEST_F(Emulation, WithoutCapsLockAButtonKeyIsOneClick) {
  key(k("Enter"));
  mouse_read();
  EXPECT_EQ(mouseb, 1);
  // No key came in between, so this read ends the click.
  mouse_read();
  EXPECT_EQ(mouseb, 0);
  key(k("Space"));
  mouse_read();
  EXPECT_EQ(mouseb, 2);
  key(k("Esc"));
  mouse_read();
  // Exactly 4, not 6: the click from Space is gone, not combined with this one.
  EXPECT_EQ(mouseb, 4);
  EXPECT_EQ(pc::kbhit(), 0);
}

TEST_F(Emulation, WithCapsLockButtonsLatch) {
  lock(base::LockKey::Caps, true);
  key(k("Enter"));
  mouse_read();
  for (int i = 0; i < 3; ++i) {
    key(k("Right"));
    mouse_read();
    EXPECT_EQ(mouseb, 1) << "held during the moves";
  }
  // Three moves of the starting step, 8 pixels each.
  EXPECT_EQ(mousex, 319 + 24);
  key(k("Enter"));
  mouse_read();
  EXPECT_EQ(mouseb, 0);
}

TEST_F(Emulation, ScrollLockHandsTheKeysToTheApplication) {
  lock(base::LockKey::Scroll, true);
  cursor_on();
  key(k("Up"));
  key(k("Enter"));
  mouse_read();
  EXPECT_EQ(mousey, 239);
  ASSERT_TRUE(mkbhit());
  // An arrow arrives as two bytes, a zero and then its scan code.
  EXPECT_EQ(pc::getch(), 0);
  EXPECT_EQ(pc::getch(), 0x48);
  ASSERT_TRUE(mkbhit());
  EXPECT_EQ(pc::getch(), 13);
}

TEST_F(Emulation, ALetterIsLeftForTheApplicationOnce) {
  cursor_on();
  key(k("q"));
  mouse_read();
  EXPECT_EQ(teclado, 1);
  EXPECT_EQ(mkbhit(), 1);
  // The mkbhit call above cleared the flag but left the letter for getch.
  EXPECT_EQ(teclado, 0);
  EXPECT_EQ(pc::getch(), 'q');

  key(k("w"));
  mouse_read();
  mouse_read();  // not taken in between: the letter is dropped
  EXPECT_EQ(pc::kbhit(), 0);
}

TEST_F(Emulation, WithThePointerHiddenKeysComeFromTheBuffer) {
  key(k("Enter"));
  EXPECT_NE(mkbhit(), 0);
  EXPECT_EQ(pc::getch(), 13);
}

TEST_F(Driver, ReadsAndMovesThroughTheDriver) {
  EXPECT_EQ(emulacao, 0);
  x_factor = 2;
  mouse_move(100, 50);
  regs.r_ax = 3;
  pc::intr(0x33, &regs);
  // The driver counts columns scaled by x_factor: 100 * 2 = 200, and mouse_read divides back to
  // 100.
  EXPECT_EQ(regs.r_cx, 200);
  mouse_read();
  EXPECT_EQ(mousex, 100);
  EXPECT_EQ(mousey, 50);
}

TEST_F(Driver, ShowingGoesToTheHostNotIntoTheScreen) {
  const auto before = screen();
  cursor_on();
  cursor_on();
  EXPECT_EQ(screen(), before);
  cursor_off();
  EXPECT_EQ(cursor_active, 0);
  machine.mouse().on_event(base::Buttons{1});
  mouse_read();
  EXPECT_EQ(mouseb, 1);
}

}  // namespace
