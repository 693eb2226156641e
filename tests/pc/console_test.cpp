// The text-mode console and the screen's text composition.
#include <gtest/gtest.h>

#include "pc/dos/conio.h"
#include "pc/machine/machine.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  pc::Machine m;
  pc::CurrentMachine cm{m};
  // Refers into m, so it must be declared after it.
  pc::Screen& screen = m.screen();
};

// Window and cursor positions count from 1, cells from 0 as row, column. The window covers rows 4
// to 17 and columns 10 to 69, and gotoxy(22, 5) lands on row 4 + 4 = 8, column 10 + 21 = 31. Blue
// 1 in the high four bits and yellow 14 in the low four make 0x1E.
TEST_F(ConsoleTest, WindowClearsInItsColourAndWritesRelativeToItsCorner) {
  pc::window(11, 5, 70, 18);
  pc::textbackground(1);
  pc::textcolor(14);
  pc::clrscr();
  pc::gotoxy(22, 5);
  pc::cputs("Hi");
  EXPECT_EQ(screen.cell(3, 9).attr, 0x07) << "outside the window";
  EXPECT_EQ(screen.cell(4, 10).attr, 0x1E);
  EXPECT_EQ(screen.cell(17, 69).attr, 0x1E);
  EXPECT_EQ(screen.cell(17, 70).attr, 0x07);
  EXPECT_EQ(screen.cell(8, 31).ch, 'H');
  EXPECT_EQ(screen.cell(8, 32).ch, 'i');
  EXPECT_EQ(pc::wherex(), 24);
  EXPECT_EQ(pc::wherey(), 5);
}

TEST_F(ConsoleTest, TextWrapsAndScrollsInsideTheWindow) {
  pc::window(1, 1, 4, 2);
  pc::cputs("abcdefghij");
  // "abcd" "efgh" then "ij" scrolls the first line out.
  EXPECT_EQ(screen.cell(0, 0).ch, 'e');
  EXPECT_EQ(screen.cell(1, 0).ch, 'i');
  EXPECT_EQ(screen.cell(1, 1).ch, 'j');
  // The line scrolled in must be blank, or the "g" of "efgh" would still show here.
  EXPECT_EQ(screen.cell(1, 2).ch, ' ');
}

TEST_F(ConsoleTest, BadWindowIsIgnored) {
  pc::window(10, 10, 20, 20);
  // Column 0 and a far corner beyond 80x25 are both invalid, so the first window stays and its (1,
  // 1) is cell (9, 9).
  pc::window(0, 1, 90, 30);
  pc::gotoxy(1, 1);
  pc::cputs("x");
  EXPECT_EQ(screen.cell(9, 9).ch, 'x');
}

TEST_F(ConsoleTest, HiddenCursorDoesNotShowInTheComposedPicture) {
  pc::gotoxy(1, 1);
  pc::ComposedFrame f;
  screen.compose(f);
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  // Cells are 8x16 pixels, so this is the leftmost pixel of the first cell's last line.
  EXPECT_EQ(f.indices[15 * 640], 7) << "the normal cursor underlines the cell";
  pc::_setcursortype(pc::_NOCURSOR);
  screen.compose(f);
  EXPECT_EQ(f.indices[15 * 640], 0);
}

TEST_F(ConsoleTest, ComposedColoursAreTheStandardSixteen) {
  pc::ComposedFrame f;
  screen.compose(f);
  const pc::Rgb expected[16] = {
      {0, 0, 0},          {0, 0, 0xAA},       {0, 0xAA, 0},       {0, 0xAA, 0xAA},
      {0xAA, 0, 0},       {0xAA, 0, 0xAA},    {0xAA, 0x55, 0},    {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f.colours[i], expected[i]) << "colour " << i;
}

}  // namespace
