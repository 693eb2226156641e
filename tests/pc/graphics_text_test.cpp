// Text: the 8 x 8 font's glyphs and metrics, the small stroked font's
// proportional widths and height, justification, direction and clipping.
#include <algorithm>
#include <string>

#include "graphics_fixture.h"

namespace {

using namespace pc;
using graphics_test::GraphicsTest;

// Draws strings and reads the pixels back, comparing them with glyph bit rows, with a bounding box
// from ink, or with a reference drawing of the same text. Measured sizes from textwidth and
// textheight then tie the metrics to what is drawn. Since ink scans the whole screen for one
// colour, a test must call cleardevice between two drawings it wants to measure apart. Font, size,
// justification and colour stay in force until set again, so they have to be set before the text
// is drawn or measured.
class TextTest : public GraphicsTest {
 protected:
  struct Box {
    // The corners are inclusive. They start inside out so that the first pixel found replaces all
    // four; with no pixel of the colour the box stays at 9999, 9999, -1, -1.
    int left = 9999, top = 9999, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
  };
  // The bounding box of the pixels of `colour`.
  Box ink(int colour) {
    Box b;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (at(x, y) == colour)
          b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
               std::max(b.bottom, y)};
    return b;
  }
};

TEST_F(TextTest, DefaultFontGlyphsAreTheBiosDesign) {
  struct Case {
    char ch;
    // One byte a row, top row first, with bit 7 as the left column: 0x30 lights columns 2 and 3.
    unsigned char rows[8];
  };
  const Case cases[] = {
      {'A', {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
      {'g', {0x00, 0x00, 0x76, 0xCC, 0xCC, 0x7C, 0x0C, 0xF8}},
      {'0', {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00}},
      {'$', {0x30, 0x7C, 0xC0, 0x78, 0x0C, 0xF8, 0x30, 0x00}},
      {'\xCD', {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // double horizontal
      {'\xB3', {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},  // single vertical
      {'\xDB', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch));
    cleardevice();
    setcolor(14);
    const char text[2] = {c.ch, 0};
    outtextxy(16, 24, text);
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(at(16 + k, 24 + r), (c.rows[r] >> (7 - k)) & 1 ? 14 : 0) << r << "," << k;
    // The loop looks only inside the 8 x 8 cell; equal counts show that nothing was drawn outside
    // it.
    EXPECT_EQ(count_all(14), count(16, 24, 23, 31, 14));
  }
}

// At size 3 dot (column 2, row 0) of the A covers x 6 to 8 and y 0 to 2, so dividing a pixel's
// position by 3 gives back its dot.
TEST_F(TextTest, DefaultFontScalesEachDotToASquare) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
  setcolor(10);
  outtextxy(0, 0, "A");
  const unsigned char a[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(at(x, y), (a[y / 3] >> (7 - x / 3)) & 1 ? 10 : 0) << x << "," << y;
}

TEST_F(TextTest, WidthsAndHeightsInBothFonts) {
  struct Case {
    int font, size;
    const char* text;
    int width, height;
  };
  // Height depends on font and size alone, so an empty string still has one. The 8 x 8 font takes
  // size 0 as 1. The small font does not scale in proportion to the size number: STOP is 20 wide
  // at 4 and 40 at 8, but 4 at 1, not 5.
  const Case cases[] = {
      {DEFAULT_FONT, 1, "", 0, 8},
      {DEFAULT_FONT, 1, "STOP", 32, 8},
      {DEFAULT_FONT, 2, "STOP", 64, 16},
      {DEFAULT_FONT, 0, "ab", 16, 8},
      {SMALL_FONT, 4, "STOP", 20, 6},
      {SMALL_FONT, 4, "Hz 440.0", 37, 6},
      {SMALL_FONT, 4, "0", 5, 6},
      {SMALL_FONT, 4, "", 0, 6},
      {SMALL_FONT, 8, "STOP", 40, 12},
      {SMALL_FONT, 1, "STOP", 4, 2},
      {SMALL_FONT, 4, "\r\n\x01\xB0", 0, 6},  // no glyphs outside printable ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("font ") + std::to_string(c.font) + " size " + std::to_string(c.size) +
                 " '" + c.text + "'");
    settextstyle(c.font, HORIZ_DIR, c.size);
    EXPECT_EQ(textwidth(c.text), c.width);
    EXPECT_EQ(textheight(c.text), c.height);
  }
}

TEST_F(TextTest, SmallFontAtSizeFourFitsLinesEightPixelsApart) {
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  setcolor(15);
  outtextxy(10, 100, "H");
  EXPECT_EQ(ink(15), (Box{11, 100, 15, 105}));  // a capital is 6 pixels high
  cleardevice();
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  for (char c = 'a'; c <= 'z'; ++c) all += c;
  for (char c = '0'; c <= '9'; ++c) all += c;
  outtextxy(0, 100, all.c_str());
  const Box b = ink(15);
  EXPECT_GE(b.top, 100);
  EXPECT_LE(b.bottom, 107);  // descenders end above the next line's top
  // Drawn from x = 0, the ink must end before the width, so text placed right after it cannot
  // overlap.
  EXPECT_LT(b.right, textwidth(all.c_str()));
}

// The program draws the stroked font at size 4 only (text panes, graph
// labels, the cursor readout). There every two digits differ clearly, in
// four pixels or more: the 6 stays open where the 8 closes its top, the 0
// empty where the 8 has its waist.
TEST_F(TextTest, SmallFontDigitsDifferClearlyAtTheSizeUsed) {
  using Glyph = std::vector<bool>;
  // Uses the font and colour in force, so both must be set before the first call, and the colour
  // must be 15. The window of 10 by 12 pixels starts two above and left of the text's origin and
  // is the same for each digit, which lets two glyphs be compared index by index.
  auto glyph = [&](char c) {
    cleardevice();
    const char text[2] = {c, 0};
    outtextxy(10, 10, text);
    Glyph g;
    for (int y = 8; y < 20; ++y)
      for (int x = 8; x < 18; ++x) g.push_back(at(x, y) == 15);
    return g;
  };
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  setcolor(15);
  std::vector<Glyph> digits;
  for (char c = '0'; c <= '9'; ++c) digits.push_back(glyph(c));
  // Starting b above a visits each of the 45 pairs once and never compares a digit with itself.
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) {
      int differ = 0;
      for (std::size_t i = 0; i < digits[a].size(); ++i) differ += digits[a][i] != digits[b][i];
      EXPECT_GE(differ, 4) << a << " and " << b;
    }
}

TEST_F(TextTest, JustificationPlacesTheTextBoxAtThePoint) {
  struct Case {
    int font, size, horiz, vert;
    const char* text;
  };
  const Case cases[] = {
      {DEFAULT_FONT, 1, CENTER_TEXT, TOP_TEXT, "STOP"},
      {DEFAULT_FONT, 1, RIGHT_TEXT, BOTTOM_TEXT, "abc"},
      {DEFAULT_FONT, 2, CENTER_TEXT, CENTER_TEXT, "Hi"},
      {DEFAULT_FONT, 1, LEFT_TEXT, BOTTOM_TEXT, "x"},
      {SMALL_FONT, 4, LEFT_TEXT, BOTTOM_TEXT, "Hz 1.0"},
      {SMALL_FONT, 4, RIGHT_TEXT, TOP_TEXT, "MAX"},
      {SMALL_FONT, 6, CENTER_TEXT, CENTER_TEXT, "volt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.horiz) + "," +
                 std::to_string(c.vert));
    settextstyle(c.font, HORIZ_DIR, c.size);
    const int w = textwidth(c.text), h = textheight(c.text);
    cleardevice();
    // The previous case leaves its own justification behind, so the reference has to set left and
    // top again.
    settextjustify(LEFT_TEXT, TOP_TEXT);
    setcolor(15);
    outtextxy(200, 200, c.text);
    const Box reference = ink(15);
    cleardevice();
    settextjustify(c.horiz, c.vert);
    outtextxy(200, 200, c.text);
    // The point itself belongs to the box, hence w - 1 and h - 1: "abc" is 24 by 8, so right and
    // bottom shift it by 23 and 7, and its box ends exactly on (200, 200).
    const int dx = c.horiz == CENTER_TEXT ? w / 2 : c.horiz == RIGHT_TEXT ? w - 1 : 0;
    const int dy = c.vert == CENTER_TEXT ? h / 2 : c.vert == BOTTOM_TEXT ? h - 1 : 0;
    EXPECT_EQ(ink(15), (Box{reference.left - dx, reference.top - dy, reference.right - dx,
                            reference.bottom - dy}));
  }
}

TEST_F(TextTest, FrameTitleIsCentredOnHalfTheWidth) {
  // A title bar of a frame 99 wide at the origin: 11 characters fit.
  setviewport(0, 0, 99, 99, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  setcolor(1);
  // 11 characters of 8 are 88 wide, half of that is 44, so the box runs from 49 - 44 = 5 to 92.
  outtextxy(99 / 2, 8, "Graph title");
  const Box b = ink(1);
  EXPECT_EQ(b.left, 49 - 44);  // the G's left column
  EXPECT_LE(b.right, 49 + 44 - 1);
  EXPECT_GE(b.top, 8);
  EXPECT_LE(b.bottom, 15);
}

TEST_F(TextTest, OuttextMovesTheCurrentPositionOnlyForLeftJustifiedText) {
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  moveto(3, 0);
  outtext("ab");
  EXPECT_EQ(getx(), 3 + textwidth("ab"));
  outtext("c");
  // Two calls advance as far as one call with the joined string, so a line can be written in
  // pieces.
  EXPECT_EQ(getx(), 3 + textwidth("abc"));
  EXPECT_EQ(gety(), 0);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtext("def");
  EXPECT_EQ(getx(), 3 + textwidth("abc"));
  settextjustify(LEFT_TEXT, BOTTOM_TEXT);
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  moveto(100, 300);
  outtext("up");
  EXPECT_EQ(getx(), 100);
  // Vertical text advances upwards by its length, two characters of 8, and leaves x alone.
  EXPECT_EQ(gety(), 300 - 16);
}

TEST_F(TextTest, VerticalTextReadsUpwards) {
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  settextjustify(LEFT_TEXT, BOTTOM_TEXT);
  setcolor(12);
  outtextxy(50, 100, "A");
  const unsigned char a[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
  // Glyph row r, column k lands at (50 + r, 100 - k).
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(at(50 + r, 100 - k), (a[r] >> (7 - k)) & 1 ? 12 : 0) << r << "," << k;
  // The turned cell spans x 50 to 57 and y 93 to 100, with the glyph's left column at the bottom;
  // no ink may fall outside it.
  EXPECT_EQ(count_all(12), count(50, 93, 57, 100, 12));
}

TEST_F(TextTest, TextIsClippedAtTheViewportEdge) {
  struct Case {
    int font, size;
    bool clip;
  };
  for (const Case& c :
       {Case{DEFAULT_FONT, 1, true}, Case{SMALL_FONT, 4, true}, Case{DEFAULT_FONT, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.font) + (c.clip ? " clipped" : ""));
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    cleardevice();
    settextstyle(c.font, HORIZ_DIR, c.size);
    setcolor(15);
    outtextxy(96, 196, "WWWWWWWWWWWW");
    const auto whole = snapshot();
    cleardevice();
    setviewport(100, 200, 130, 203, c.clip);
    // The viewport's origin is (100, 200), so -4, -4 is again (96, 196) on the screen, and each
    // pixel can be compared with the unclipped drawing. The text starts above and left of the
    // viewport and runs on past its right edge.
    outtextxy(-4, -4, "WWWWWWWWWWWW");
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Without clipping the whole reference must reappear, also beyond the viewport.
        const bool inside = !c.clip || (x >= 100 && x <= 130 && y >= 200 && y <= 203);
        ASSERT_EQ(at(x, y), inside ? whole[y * 640 + x] : 0) << x << "," << y;
      }
    // Guards against an empty pass: if neither drawing left any ink, the comparison above would
    // hold too.
    EXPECT_GT(count(100, 200, 130, 203, 15), 0);
  }
}

TEST_F(TextTest, OnlyTheBuiltInFontsAreSelected) {
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
  EXPECT_EQ(graphresult(), grFontNotFound);
  textsettingstype t;
  gettextsettings(&t);
  EXPECT_EQ(t.font, DEFAULT_FONT);
  settextstyle(SMALL_FONT, VERT_DIR, 4);
  gettextsettings(&t);
  EXPECT_EQ(t.font, SMALL_FONT);
  EXPECT_EQ(t.direction, VERT_DIR);
  EXPECT_EQ(t.charsize, 4);
  // The earlier read cleared the refused font's error, so this one speaks for the small font
  // alone.
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(registerfarbgifont(small_font_far), SMALL_FONT);
  EXPECT_GE(registerfarbgidriver(EGAVGA_driver_far), 0);
  // User size: charsize 0 scales size 4 by the given ratios.
  settextstyle(SMALL_FONT, HORIZ_DIR, 0);
  setusercharsize(2, 1, 2, 1);
  // Measured before the style changes, as textwidth follows the current one: 20 at size 4, doubled
  // by 2/1, is the 40 of size 8.
  const int user = textwidth("STOP");
  settextstyle(SMALL_FONT, HORIZ_DIR, 8);
  EXPECT_EQ(user, textwidth("STOP"));
}

}  // namespace
