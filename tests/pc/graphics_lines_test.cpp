// Lines: exact strokes of the seven-segment readout and the toolkit's bevel,
// line styles and widths, clipping, and drawing in exclusive-or.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "graphics_fixture.h"

namespace {

using namespace pc;
using graphics_test::GraphicsTest;
using Pixel = std::pair<int, int>;

// Draws lines, rectangles and polygons and checks them pixel by pixel against strokes, bit
// patterns and counts computed here. Two helpers supply realistic shapes: segments() gives the end
// points of a seven-segment digit, and square() draws a bevelled box with the moving pen. Colour,
// line style, write mode, viewport and pen position are state that persists between calls, so
// tests set or restore them before drawing again. Where lines share a pixel in copy mode the later
// one wins, and several expectations depend on that order.
class LinesTest : public GraphicsTest {};

// The readout's segments for a cell at (x, y), scale z: from and to.
std::map<char, std::array<int, 4>> segments(int x, int y, int z) {
  // A and B are the left side, D and E the right, F, G and C the top, middle and bottom. The
  // horizontal strokes start z pixels in from the left side but end on the right side's column, so
  // they share pixels with D and E.
  return {{'A', {x, y, x, y + 12 * z}},
          {'B', {x, y + 12 * z, x, y + 24 * z}},
          {'C', {x + z, y + 24 * z, x + 14 * z, y + 24 * z}},
          {'D', {x + 14 * z, y + 24 * z, x + 14 * z, y + 12 * z}},
          {'E', {x + 14 * z, y + 12 * z, x + 14 * z, y}},
          {'F', {x + z, y, x + 14 * z, y}},
          {'G', {x + z, y + 12 * z, x + 14 * z, y + 12 * z}}};
}

TEST_F(LinesTest, SevenSegmentDigitsAreExactStrokesWithDarkEndsWinning) {
  struct Case {
    char digit;
    const char* lit;
    const char* dark;
    int z;
  };
  const Case cases[] = {{'1', "DE", "ABCFG", 1},
                        {'2', "BCEFG", "AD", 2},
                        {'8', "ABCDEFG", "", 3},
                        {'7', "DEF", "ABCG", 2},
                        {'0', "ABCDEF", "G", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("digit ") + c.digit + " scale " + std::to_string(c.z));
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, getmaxx(), getmaxy());
    // The display frame's drawing area as the viewport, as the readout has it.
    setviewport(100, 50, 400, 200, 1);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    const int x = 11, y = 21;
    auto segs = segments(x, y, c.z);
    std::map<Pixel, int> expected;
    // Draws the segments and records the same pixels in expected. A later call overwrites earlier
    // entries just as it overwrites the screen, so the model follows the drawing order.
    auto draw = [&](const char* which, int colour) {
      setcolor(colour);
      for (const char* s = which; *s; ++s) {
        const auto& g = segs[*s];
        line(g[0], g[1], g[2], g[3]);
        // Some segments run upwards, so the smaller coordinate has to be found first.
        for (int px = std::min(g[0], g[2]); px <= std::max(g[0], g[2]); ++px)
          for (int py = std::min(g[1], g[3]); py <= std::max(g[1], g[3]); ++py)
            expected[{px + 100, py + 50}] = colour;
      }
    };
    // Lit segments go first. For the digit 7 the dark G then ends on the pixel where D meets E, (x
    // + 14 * z, y + 12 * z), and turns it to 0.
    draw(c.lit, 12);
    draw(c.dark, 0);
    for (int sy = 40; sy < 140; ++sy) {
      for (int sx = 90; sx < 170; ++sx) {
        const auto it = expected.find({sx, sy});
        // A pixel that no segment covers must still show the background 5.
        ASSERT_EQ(at(sx, sy), it == expected.end() ? 5 : it->second) << sx << "," << sy;
      }
    }
    // A digit is 14z + 1 wide and 24z + 1 high.
    EXPECT_EQ(count(100 + x, 50 + y, 100 + x + 14 * c.z, 50 + y + 24 * c.z, 5),
              (14 * c.z + 1) * (24 * c.z + 1) - static_cast<int>(expected.size()));
  }
}

// The toolkit's bevelled box, from the calls it makes.
void square(int x, int y, int dx, int dy, bool pressed, int face, int light, int shadow) {
  // A pressed box swaps the two edge colours, so its left and top edges take the shadow.
  const int first = pressed ? shadow : light, second = pressed ? light : shadow;
  setfillstyle(SOLID_FILL, face);
  bar(x + 1, y + 1, x + dx - 1, y + dy - 1);
  setcolor(first);
  // The pen starts at the bottom left and goes round clockwise, each lineto starting where the
  // last one ended.
  moveto(x, y + dy);
  lineto(x, y);
  lineto(x + dx, y);
  setcolor(second);
  // This line begins on the top right corner and the next one ends on the bottom left corner, so
  // both corners take the second colour.
  lineto(x + dx, y + dy);
  lineto(x, y + dy);
}

TEST_F(LinesTest, BevelledSquareHasLitAndShadedEdgesAndItsFace) {
  struct Case {
    int x, y, dx, dy;
    bool pressed;
  };
  const Case cases[] = {{20, 30, 35, 12, false},
                        {0, 0, 639, 479, false},
                        {100, 200, 4, 2, true},
                        {300, 100, 12, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.dx) +
                 "x" + std::to_string(c.dy));
    setfillstyle(SOLID_FILL, 3);
    bar(0, 0, getmaxx(), getmaxy());
    const int face = c.pressed ? 2 : 7, first = c.pressed ? 0 : 15, second = c.pressed ? 15 : 0;
    square(c.x, c.y, c.dx, c.dy, c.pressed, face, 15, 0);
    const int r = c.x + c.dx, b = c.y + c.dy;
    // Left and top edges in the first colour, except the corners that the
    // second colour's lines end on.
    EXPECT_EQ(count(c.x, c.y, c.x, b - 1, first), c.dy);
    EXPECT_EQ(count(c.x, c.y, r - 1, c.y, first), c.dx);
    EXPECT_EQ(at(r, c.y), second);
    EXPECT_EQ(at(c.x, b), second);
    // The right edge holds both of its corners, hence dy + 1.
    EXPECT_EQ(count(r, c.y, r, b, second), c.dy + 1);
    EXPECT_EQ(count(c.x, b, r, b, second), c.dx + 1);
    EXPECT_EQ(count(c.x + 1, c.y + 1, r - 1, b - 1, face), (c.dx - 1) * (c.dy - 1));
    // The box over the whole screen has no column to its left and no row below it to probe.
    if (c.x > 0) {
      EXPECT_EQ(at(c.x - 1, c.y), 3);
    }
    if (b < getmaxy()) {
      EXPECT_EQ(at(c.x, b + 1), 3);
    }
  }
}

TEST_F(LinesTest, StylesRepeatTheirSixteenBitPatternFromTheFirstPoint) {
  struct Case {
    int style;
    unsigned user;
    unsigned pattern;
  };
  // Style, user pattern passed in, and pattern in effect: a user pattern counts for USERBIT_LINE
  // alone.
  const Case cases[] = {{SOLID_LINE, 0, 0xFFFF},
                        {DOTTED_LINE, 0, 0xCCCC},
                        {CENTER_LINE, 0, 0xFC78},
                        {DASHED_LINE, 0, 0xF8F8},
                        {USERBIT_LINE, 0x8421, 0x8421}};
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    cleardevice();
    setlinestyle(c.style, c.user, NORM_WIDTH);
    linesettingstype s;
    getlinesettings(&s);
    // The settings report the bits in effect even for a built-in style that was set with a user
    // pattern of 0.
    EXPECT_EQ(s.upattern, c.pattern);
    setcolor(14);
    line(10, 20, 60, 20);    // rightwards
    line(80, 70, 80, 20);    // upwards: the pattern starts at the bottom
    line(200, 30, 150, 30);  // leftwards
    // Bit 15 belongs to the first point and the pattern starts again after 16 pixels. 0xFC78 gives
    // six on, three off, four on, three off, whichever way the line runs.
    for (int k = 0; k <= 50; ++k) {
      const int lit = (c.pattern >> (15 - k % 16)) & 1 ? 14 : 0;
      EXPECT_EQ(at(10 + k, 20), lit) << k;
      EXPECT_EQ(at(80, 70 - k), lit) << k;
      EXPECT_EQ(at(200 - k, 30), lit) << k;
    }
  }
}

TEST_F(LinesTest, GraphGridLinesAreDashedFromTheirStart) {
  setviewport(6, 23, 630, 340, 1);
  setcolor(15);
  setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
  for (int x = 30; x <= 570; x += 60) line(x, 0, x, 285);
  for (int y = 30; y <= 270; y += 30) line(24, y, 600, y);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  // F8F8: five pixels on, three off.
  for (int y = 0; y <= 285; ++y) {
    // Column 90 is a vertical grid line. The horizontal lines start at x = 24, so they cross it at
    // step 66, and 66 % 8 = 2 is lit. At y = 30 the vertical line has a gap, but the crossing
    // fills it.
    const bool on_horizontal = y % 30 == 0 && y >= 30 && y <= 270 && (90 - 24) % 8 < 5;
    EXPECT_EQ(at(6 + 90, 23 + y), y % 8 < 5 || on_horizontal ? 15 : 0) << y;
  }
  for (int x = 24; x <= 600; ++x) {
    // The same along row 90, where the vertical lines are at step 90 and 90 % 8 = 2 is lit. A gap
    // in one line leaves the other line's pixels alone.
    const bool on_vertical = (x - 30) % 60 == 0 && x >= 30 && x <= 570 && 90 % 8 < 5;
    EXPECT_EQ(at(6 + x, 23 + 90), (x - 24) % 8 < 5 || on_vertical ? 15 : 0) << x;
  }
  EXPECT_EQ(at(6 + 30, 23 + 286), 0);
  EXPECT_EQ(at(6 + 601, 23 + 30), 0);
}

TEST_F(LinesTest, ThickLinesAreThreePixelsAcross) {
  setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
  setcolor(9);
  line(10, 10, 50, 10);
  line(100, 10, 100, 50);
  line(200, 10, 240, 30);
  // The wide box and the exact three-pixel strip hold the same 123 pixels, so the line has no caps
  // beyond its ends and sits centred on its coordinates.
  EXPECT_EQ(count(0, 0, 60, 20, 9), 41 * 3);
  EXPECT_EQ(count(9, 9, 51, 11, 9), 41 * 3);
  EXPECT_EQ(count(90, 0, 110, 60, 9), 41 * 3);
  EXPECT_EQ(count(99, 10, 101, 50, 9), 41 * 3);
  // Mostly horizontal: a column of three at every x.
  for (int x = 200; x <= 240; ++x) EXPECT_EQ(count(x, 0, x, 40, 9), 3) << x;
  // A width of 2 is neither NORM_WIDTH nor THICK_WIDTH and is refused.
  setlinestyle(SOLID_LINE, 0, 2);
  EXPECT_EQ(graphresult(), grError);
}

TEST_F(LinesTest, ALineAndItsReverseCoverTheSameConnectedPixels) {
  // From (50, 50) to (20, 61) the line is at y = 55.5 when x = 35. Rounding that depended on the
  // drawing direction would pick a different row on the way back.
  const int ends[][4] = {{0, 0, 17, 5}, {3, 40, 10, 1}, {50, 50, 20, 61},
                         {0, 0, 7, 7},  {5, 5, 5, 5},   {9, 0, 0, 4}};
  for (const auto& e : ends) {
    SCOPED_TRACE(std::to_string(e[0]) + "," + std::to_string(e[1]) + " to " + std::to_string(e[2]) +
                 "," + std::to_string(e[3]));
    setviewport(100, 100, 300, 300, 1);
    clearviewport();
    setcolor(10);
    line(e[0], e[1], e[2], e[3]);
    const auto forward = snapshot();
    clearviewport();
    line(e[2], e[3], e[0], e[1]);
    EXPECT_EQ(snapshot(), forward);
    const int n = std::max(std::abs(e[2] - e[0]), std::abs(e[3] - e[1])) + 1;
    EXPECT_EQ(count_all(10), n);
    EXPECT_EQ(at(100 + e[0], 100 + e[1]), 10);
    EXPECT_EQ(at(100 + e[2], 100 + e[3]), 10);
  }
}

TEST_F(LinesTest, ClippingKeepsLinesInsideTheViewportOrTheScreen) {
  struct Case {
    bool clip;
    int x1, y1, x2, y2;
    int left, right;  // lit screen columns of the horizontal line at y = 120
  };
  // Viewport (100, 100)-(199, 149).
  const Case cases[] = {{true, -50, 20, 300, 20, 100, 199},
                        {false, -50, 20, 300, 20, 50, 400},
                        {false, -500, 20, 900, 20, 0, 639},
                        {true, 10, 20, 30, 20, 110, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + " to " + std::to_string(c.x2) + (c.clip ? " clipped" : ""));
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    cleardevice();
    setviewport(100, 100, 199, 149, c.clip);
    setcolor(11);
    line(c.x1, c.y1, c.x2, c.y2);
    // The total over the screen and the count on the expected span must agree, so no pixel lies
    // elsewhere.
    EXPECT_EQ(count_all(11), c.right - c.left + 1);
    EXPECT_EQ(count(c.left, 120, c.right, 120, 11), c.right - c.left + 1);
  }
  // A vertical line across the viewport's bottom edge stops at it.
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  cleardevice();
  setviewport(100, 100, 199, 149, 1);
  // Screen rows 140 to 190 are asked for, and the viewport keeps the 10 rows from 140 to 149.
  line(5, 40, 5, 90);
  EXPECT_EQ(count_all(11), 10);
  EXPECT_EQ(at(105, 149), 11);
  EXPECT_EQ(at(105, 150), 0);
}

TEST_F(LinesTest, FarOffEndsKeepThePatternPhaseOfTheWholeLine) {
  setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
  setcolor(6);
  // Clipping has to account for the pattern steps of the part it skips. Column 0 is step
  // 1000000001, which is 1 modulo 16, so columns 0 to 3 are lit and 4 to 6 dark.
  const int x1 = -1000000001;
  line(x1, 7, 1000000000, 7);
  line(300, -1000000000, 300, 1000000000);
  for (int x = 0; x < 640; ++x) {
    const bool lit = (0xF8F8 >> (15 - static_cast<int>((long(x) - x1) & 15))) & 1;
    EXPECT_EQ(at(x, 7),
              lit || (x == 300 && ((0xF8F8 >> (15 - ((7 + 1000000000) & 15))) & 1)) ? 6 : 0)
        << x;
  }
  // Outside row 7 the lit pixels must be those of the vertical line, less the one it may have on
  // row 7 itself.
  EXPECT_EQ(count(0, 0, 639, 6, 6) + count(0, 8, 639, 479, 6),
            count(300, 0, 300, 479, 6) - (at(300, 7) == 6));
  setfillstyle(SOLID_FILL, 2);
  // The corners are 4000000000 apart, more than a 32-bit int holds, yet the bar must come out as
  // the last 10 rows, 640 x 10 pixels.
  bar(-2000000000, 470, 2000000000, 2000000000);
  EXPECT_EQ(count(0, 470, 639, 479, 2), 6400);
}

TEST_F(LinesTest, ExclusiveOrDrawingTwiceLeavesTheScreenUnchanged) {
  scribble();
  const auto before = snapshot();
  setviewport(50, 40, 500, 400, 0);
  setwritemode(XOR_PUT);
  setcolor(15);
  const int poly[] = {0, 0, 100, 30, 60, 90, 0, 0};
  // Each call must touch the same pixels to undo the one before, so it sets the pen with moveto
  // and returns the line style to solid at its end.
  auto draw = [&] {
    line(-60, -30, 300, 200);
    rectangle(10, 10, 200, 120);
    moveto(300, 300);
    lineto(350, 320);
    linerel(-20, 40);
    drawpoly(4, poly);
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    line(0, 250, 400, 250);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  };
  draw();
  // Guards against passing because nothing was drawn at all.
  EXPECT_NE(snapshot(), before);
  draw();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LinesTest, ExclusiveOrRectangleTogglesEveryOutlinePixelOnce) {
  setwritemode(XOR_PUT);
  setcolor(15);
  rectangle(10, 20, 40, 30);
  // The outline is 31 x 11. A corner drawn by two sides would toggle twice and return to 0, so the
  // count also shows that corners are drawn once.
  EXPECT_EQ(count_all(15), 2 * (31 + 11) - 4);
  for (auto [x, y] : {Pixel{10, 20}, Pixel{40, 20}, Pixel{40, 30}, Pixel{10, 30}})
    EXPECT_EQ(at(x, y), 15);
  // Drawing both coinciding sides would cancel them out, so the 11 pixels must be toggled a single
  // time.
  rectangle(100, 100, 100, 110);  // degenerate: one line
  EXPECT_EQ(count(100, 100, 100, 110, 15), 11);
  setwritemode(COPY_PUT);
  // An unknown write mode is refused with grError.
  setwritemode(7);
  EXPECT_EQ(graphresult(), grError);
}

TEST_F(LinesTest, CurrentPositionFollowsLinetoAndLinerelButNotLine) {
  setviewport(10, 10, 300, 300, 1);
  moveto(5, 6);
  EXPECT_EQ(getx(), 5);
  lineto(20, 6);
  linerel(0, 10);
  moverel(3, 3);
  // The pen goes (5, 6), (20, 6), (20, 16), (23, 19).
  EXPECT_EQ(getx(), 23);
  EXPECT_EQ(gety(), 19);
  line(0, 0, 50, 50);
  EXPECT_EQ(getx(), 23);
  // The end of the linerel stroke, in the colour 15 in effect without a setcolor call.
  EXPECT_EQ(at(10 + 20, 10 + 16), 15);
  // Setting a viewport moves the pen back to its origin.
  setviewport(0, 0, 100, 100, 1);
  EXPECT_EQ(getx(), 0);
}

}  // namespace
