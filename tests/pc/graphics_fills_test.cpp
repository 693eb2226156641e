// Fills: the twelve patterns aligned to the screen, bars and 3-D bars,
// polygons, and flood fill bounded by a colour.
#include <string>

#include "graphics_fixture.h"

namespace {

using namespace pc;
using graphics_test::GraphicsTest;

// Draws filled shapes through the graphics calls, reads the screen back and compares it with tile
// patterns and pixel counts worked out by hand. Drawing coordinates are relative to the current
// viewport while the probes at() and count() take screen coordinates, so a test that moves the
// viewport adds its origin to what it expects. One table of patterns serves both the bar test and
// the patterned flood-fill test. Several tests pair a count over the whole screen with a count in
// a box, which shows that nothing landed outside the box.
class FillsTest : public GraphicsTest {};

// An 8 x 8 tile, one byte per row with the leftmost pixel in bit 7: pixel (x, y) is set when bit 7
// - x % 8 of rows[y % 8] is 1.
struct PatternCase {
  int style;
  unsigned char rows[8];
};

// The USER_FILL rows are this test's own and reach the library through setfillpattern, while the
// other entries state what setfillstyle must produce by itself.
const PatternCase kPatterns[] = {
    {EMPTY_FILL, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {SOLID_FILL, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {LINE_FILL, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
    {LTSLASH_FILL, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
    {SLASH_FILL, {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81}},
    {BKSLASH_FILL, {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81}},
    {LTBKSLASH_FILL, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {HATCH_FILL, {0x22, 0x22, 0xFF, 0x22, 0x22, 0x22, 0xFF, 0x22}},
    {XHATCH_FILL, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
    {INTERLEAVE_FILL, {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
    {WIDE_DOT_FILL, {0x10, 0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00}},
    {CLOSE_DOT_FILL, {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00}},
    {USER_FILL, {0xAA, 0x55, 0xAA, 0x55, 0x0F, 0xF0, 0x3C, 0xC3}},
};

TEST_F(FillsTest, EveryPatternIsAlignedToTheScreenNotTheBar) {
  for (const PatternCase& c : kPatterns) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, 6);
    bar(0, 0, getmaxx(), getmaxy());
    // Neither 3 nor 5 is a multiple of 8, so a tile anchored to the viewport or to the bar's
    // corner would come out shifted and fail below.
    setviewport(3, 5, 200, 100, 1);
    if (c.style == USER_FILL)
      setfillpattern(c.rows, 13);
    else
      setfillstyle(c.style, 13);
    bar(2, 1, 40, 30);  // screen (5, 6) to (43, 35)
    fillsettingstype s;
    // After setfillpattern the reported style must be USER_FILL, the same as if it had been chosen
    // by number.
    getfillsettings(&s);
    EXPECT_EQ(s.pattern, c.style);
    EXPECT_EQ(s.color, 13);
    // Clear bits are painted in colour 0 rather than left as the background 6. For XHATCH_FILL at
    // (5, 6) the row is 0x42 and the bit is 7 - 5 = 2, which is clear, so 0 is expected.
    for (int y = 6; y <= 35; ++y)
      for (int x = 5; x <= 43; ++x)
        ASSERT_EQ(at(x, y), (c.rows[y % 8] >> (7 - x % 8)) & 1 ? 13 : 0) << x << "," << y;
    // No outline, nothing outside.
    EXPECT_EQ(at(4, 6), 6);
    EXPECT_EQ(at(44, 35), 6);
    EXPECT_EQ(at(5, 36), 6);
  }
}

TEST_F(FillsTest, HeavyCrossHatchOverTheWholeScreen) {
  setfillstyle(XHATCH_FILL, 3);
  bar(0, 0, getmaxx(), getmaxy());
  // 16 of each 64 pixels.
  EXPECT_EQ(count_all(3), 640 * 480 / 4);
  // Each tile row has two set bits, so a tile has 16, and 80 x 60 tiles give 76800 pixels, a
  // quarter of the screen.
  EXPECT_EQ(count_all(0), 640 * 480 * 3 / 4);
  EXPECT_EQ(at(0, 0), 3);
  EXPECT_EQ(at(7, 0), 3);
  EXPECT_EQ(at(1, 0), 0);
  EXPECT_EQ(at(3, 3), 3);
  EXPECT_EQ(at(4, 3), 3);
  // 635 % 8 and 475 % 8 are both 3, so this is the same tile position as (3, 3).
  EXPECT_EQ(at(635, 475), 3);
  EXPECT_EQ(at(639, 479), 3);
}

TEST_F(FillsTest, UserPatternIsKeptAndReturned) {
  const char pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  setfillpattern(pattern, 4);
  char back[8] = {};
  getfillpattern(back);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], pattern[i]);
  // USER_FILL is 12, the highest style, so 13 is refused and graphresult() reports it.
  setfillstyle(13, 4);
  EXPECT_EQ(graphresult(), grError);
}

TEST_F(FillsTest, FlatBar3dIsFilledAndOutlined) {
  setviewport(50, 60, 300, 300, 1);
  setcolor(0);
  setfillstyle(SOLID_FILL, 15);
  bar3d(10, 10, 110, 60, 0, 0);
  const int l = 60, t = 70, r = 160, b = 120;
  // The box is 101 x 51 pixels; adding its four sides counts each corner twice, hence the minus 4.
  EXPECT_EQ(count(l, t, r, b, 0), 2 * (101 + 51) - 4);
  EXPECT_EQ(count(l + 1, t + 1, r - 1, b - 1, 15), 99 * 49);
  EXPECT_EQ(count_all(15), 99 * 49);
  // With depth and a top: the side and the top rise to the right.
  cleardevice();
  // cleardevice leaves the viewport where it was, so the expected points still add its origin (50,
  // 60).
  setcolor(14);
  setfillstyle(SOLID_FILL, 1);
  bar3d(10, 30, 50, 60, 8, 1);
  EXPECT_EQ(at(50 + 58, 60 + 52), 14);  // (right + depth, bottom - depth)
  EXPECT_EQ(at(50 + 18, 60 + 22), 14);  // (left + depth, top - depth)
  EXPECT_EQ(at(50 + 58, 60 + 22), 14);
  // The fill covers the front face inside its outline, x 11 to 49 and y 31 to 59; the side and the
  // top stay unfilled.
  EXPECT_EQ(count_all(1), 39 * 29);
}

TEST_F(FillsTest, FloodFillStopsAtTheBorderAndLeavesIslandsAlone) {
  // A frame of colour 14 holding an island of 14 with its own inside.
  setcolor(14);
  rectangle(100, 100, 200, 180);
  rectangle(130, 120, 160, 150);
  putpixel(115, 115, 14);  // a single border pixel in the region
  setfillstyle(SOLID_FILL, 9);
  floodfill(110, 110, 14);
  // The frame's inside, less the island with its own outline and the lone pixel: 7821 - 961 - 1 =
  // 6859.
  const int region = 99 * 79 - 31 * 31 - 1;
  EXPECT_EQ(count_all(9), region);
  EXPECT_EQ(count(131, 121, 159, 149, 0), 29 * 29);  // the island's inside
  EXPECT_EQ(at(115, 115), 14);
  EXPECT_EQ(at(99, 110), 0);
  // A seed on the border colour fills nothing.
  floodfill(100, 100, 14);
  EXPECT_EQ(count_all(9), region);
}

TEST_F(FillsTest, FloodFillLeaksThroughAGapUpToTheViewport) {
  // The frame lands at (150, 150) to (250, 230) on the screen, so the leak has room on each side
  // before it meets the viewport's edge.
  setviewport(50, 50, 400, 300, 1);
  setcolor(14);
  rectangle(100, 100, 200, 180);
  putpixel(200, 140, 0);  // a gap in the right side
  setfillstyle(SOLID_FILL, 9);
  floodfill(150, 140, 14);
  // Everything in the viewport but the frame's 359 remaining pixels.
  EXPECT_EQ(count(50, 50, 400, 300, 9), 351 * 251 - (2 * (101 + 81) - 4 - 1));
  // Equal to the count inside the viewport, so the fill did not cross its edge.
  EXPECT_EQ(count_all(9), 351 * 251 - (2 * (101 + 81) - 4 - 1));
}

// A fill that told finished pixels from open ones by their colour would go wrong here: painted
// pixels may equal the border colour or stay unlike the fill colour.
TEST_F(FillsTest, PatternFloodFillsEndEvenWhenThePatternHoldsTheBorderColour) {
  struct Case {
    int style, colour, border;
  };
  const Case cases[] = {
      {XHATCH_FILL, 14, 14}, {SLASH_FILL, 0, 14}, {EMPTY_FILL, 3, 14}, {SOLID_FILL, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " colour " + std::to_string(c.colour));
    cleardevice();
    setfillstyle(SOLID_FILL, 5);
    // Colour 5 inside makes a pixel of 0 proof that the fill wrote it, and sets the region apart
    // from a border of colour 0.
    bar(101, 101, 199, 179);
    setcolor(c.border);
    rectangle(100, 100, 200, 180);
    setfillstyle(c.style, c.colour);
    floodfill(150, 140, c.border);
    for (const PatternCase& p : kPatterns) {
      if (p.style != c.style) continue;
      for (int y = 101; y <= 179; ++y)
        for (int x = 101; x <= 199; ++x) {
          const bool set = (p.rows[y % 8] >> (7 - x % 8)) & 1;
          ASSERT_EQ(at(x, y), set ? c.colour : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(at(99, 140), 0);
    EXPECT_EQ(at(201, 140), 0);
  }
}

TEST_F(FillsTest, ScrollArrowFillStaysInsideItsOutline) {
  // The text pane's up arrow: three relative lines, filled from 2 pixels
  // right of and 2 above the start.
  setfillstyle(SOLID_FILL, 2);
  bar(0, 0, 100, 100);
  moveto(50, 58);
  setcolor(0);
  linerel(6, 0);
  linerel(-3, -6);
  linerel(-3, 5);
  setfillstyle(SOLID_FILL, 7);
  // The pen has gone (50, 58), (56, 58), (53, 52), (50, 57), so the seed is (52, 55). The outline
  // is closed because the last point touches the first, one row below it.
  floodfill(getx() + 2, gety() - 2, 0);
  EXPECT_EQ(count(0, 0, 100, 100, 7), count(50, 52, 56, 58, 7));
  EXPECT_GT(count_all(7), 5);
  EXPECT_EQ(at(53, 56), 7);
  // A leak would spread over the surrounding colour 2 and reach this pixel.
  EXPECT_EQ(at(49, 56), 2);
}

TEST_F(FillsTest, PointerShapeIsAFilledPolygonWithAWhiteOutline) {
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 100, 100);
  setviewport(40, 30, getmaxx(), getmaxy(), 1);
  const int shape[] = {0, 0, 8, 0, 6, 2, 8, 4, 4, 8, 2, 6, 0, 8};
  setcolor(15);
  setfillstyle(SOLID_FILL, 0);
  fillpoly(7, shape);
  // Everything inside the 9 x 9 box.
  EXPECT_EQ(count(0, 0, 100, 100, 5),
            101 * 101 - (count(40, 30, 48, 38, 15) + count(40, 30, 48, 38, 0)));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(at(40 + shape[2 * i], 30 + shape[2 * i + 1]), 15) << i;
  EXPECT_EQ(count(40, 30, 48, 30, 15), 9);  // the top edge
  // The points do not repeat the first one, so this edge, from (0, 8) back to (0, 0), is there
  // because fillpoly closes the polygon.
  EXPECT_EQ(count(40, 30, 40, 38, 15), 9);  // the left edge
  EXPECT_EQ(at(42, 32), 0);
  EXPECT_EQ(at(44, 34), 0);
  EXPECT_EQ(at(48, 38), 5);
  EXPECT_EQ(at(47, 31), 15);  // on the edge from (8, 0) to (6, 2)
}

TEST_F(FillsTest, FillPolyClipsToTheViewport) {
  setviewport(100, 100, 149, 149, 1);
  // On the screen the corners are (0, 0), (300, 0) and (125, 300), a triangle that covers the
  // whole 50 x 50 viewport.
  const int triangle[] = {-100, -100, 200, -100, 25, 200};
  setcolor(12);
  setfillstyle(SOLID_FILL, 12);
  fillpoly(3, triangle);
  EXPECT_EQ(count_all(12), count(100, 100, 149, 149, 12));
  EXPECT_GT(count_all(12), 2000);
}

}  // namespace
