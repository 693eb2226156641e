// Graphics state: opening the mode, defaults, errors, viewports, pixels
// and the palette.
#include <array>
#include <string>

#include "graphics_fixture.h"

namespace {

using namespace pc;
using graphics_test::GraphicsTest;

// Makes BGI calls and checks what they leave behind from two sides: the library's own getters and
// error code, and the pixels, palette and mode of the emulated screen. Drawing calls take
// coordinates relative to the current viewport, while at, count and set_pixel use whole-screen
// ones. Settings carry over from call to call, so the order of steps within a test matters.
class StateTest : public GraphicsTest {};

TEST(GraphicsMode, InitgraphDetectsTheVgaHighModeAndRefusesOthers) {
  Machine m;
  CurrentMachine cm(m);
  struct Case {
    int driver, mode;
    // On failure initgraph also writes the error code into the caller's driver variable, so a
    // refused case expects the same value in both fields.
    int result, driver_after;
  };
  const Case cases[] = {{DETECT, 9, grOk, VGA},
                        {VGA, VGAHI, grOk, VGA},
                        {VGA, VGALO, grInvalidMode, grInvalidMode},
                        {EGA, 1, grInvalidDriver, grInvalidDriver}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.driver) + "," + std::to_string(c.mode));
    // Back to text first, or graphics opened by an earlier case could still be showing when a
    // refused one expects VideoMode::Text.
    restorecrtmode();
    int driver = c.driver, mode = c.mode;
    initgraph(&driver, &mode, "C:\\TC\\BGI");
    EXPECT_EQ(graphresult(), c.result);
    EXPECT_EQ(graphresult(), grOk);  // read once
    EXPECT_EQ(driver, c.driver_after);
    if (c.result == grOk) {
      EXPECT_EQ(mode, VGAHI);
    }
    EXPECT_EQ(m.screen().mode(), c.result == grOk ? VideoMode::Graphics : VideoMode::Text);
  }
  EXPECT_STREQ(grapherrormsg(grOk), "No error");
  EXPECT_STREQ(grapherrormsg(grInvalidDriver), "Invalid device driver file");
}

TEST_F(StateTest, InitgraphResetsTheState) {
  // Settings move off their defaults first, clip flag included, so that one left unreset shows up
  // in the getters below.
  setviewport(10, 10, 20, 20, 0);
  setcolor(3);
  setfillstyle(HATCH_FILL, 4);
  setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
  settextstyle(SMALL_FONT, VERT_DIR, 7);
  settextjustify(RIGHT_TEXT, BOTTOM_TEXT);
  setwritemode(XOR_PUT);
  moveto(5, 5);
  setpalette(3, 60);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, nullptr);
  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.right, 639);
  EXPECT_EQ(v.bottom, 479);
  EXPECT_EQ(v.clip, 1);
  EXPECT_EQ(getcolor(), 15);
  EXPECT_EQ(getx(), 0);
  fillsettingstype f;
  getfillsettings(&f);
  EXPECT_EQ(f.pattern, SOLID_FILL);
  EXPECT_EQ(f.color, 15);
  linesettingstype l;
  getlinesettings(&l);
  EXPECT_EQ(l.linestyle, SOLID_LINE);
  EXPECT_EQ(l.thickness, NORM_WIDTH);
  textsettingstype t;
  gettextsettings(&t);
  EXPECT_EQ(t.font, DEFAULT_FONT);
  EXPECT_EQ(t.direction, HORIZ_DIR);
  EXPECT_EQ(t.charsize, 1);
  EXPECT_EQ(t.horiz, LEFT_TEXT);
  EXPECT_EQ(t.vert, TOP_TEXT);
  EXPECT_EQ(machine_.screen().palette_entry(3), 3);
  EXPECT_EQ(count_all(0), 640 * 480);
}

TEST_F(StateTest, BadViewportsAreRefused) {
  setviewport(10, 20, 30, 40, 0);
  // One fault each: left below 0, right past 639, bottom past 479, left beyond right, top beyond
  // bottom.
  for (const auto& v : {std::array<int, 4>{-1, 0, 10, 10},
                        {0, 0, 640, 10},
                        {0, 0, 10, 480},
                        {20, 0, 10, 10},
                        {0, 20, 10, 10}}) {
    // Clip is passed as 1 against the 0 in force, so a refused call that still stored it would be
    // caught.
    setviewport(v[0], v[1], v[2], v[3], 1);
    EXPECT_EQ(graphresult(), grError);
    viewporttype now;
    getviewsettings(&now);
    EXPECT_EQ(now.left, 10);
    EXPECT_EQ(now.bottom, 40);
    EXPECT_EQ(now.clip, 0);
  }
}

TEST_F(StateTest, ClearviewportBlanksTheViewportOnlyAndHomesThePosition) {
  setfillstyle(SOLID_FILL, 9);
  bar(0, 0, getmaxx(), getmaxy());
  setviewport(100, 50, 199, 99, 1);
  moveto(30, 40);
  clearviewport();
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  // Both counts are needed: the first shows the viewport's 5000 pixels blank, the second that no
  // pixel outside it is.
  EXPECT_EQ(count(100, 50, 199, 99, 0), 100 * 50);
  EXPECT_EQ(count_all(0), 100 * 50);
  cleardevice();
  EXPECT_EQ(count_all(0), 640 * 480);
  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 100);  // cleardevice keeps the viewport
}

TEST_F(StateTest, PutpixelIsClippedButGetpixelReadsBeyondTheViewport) {
  setviewport(100, 100, 109, 109, 1);
  putpixel(0, 0, 4);
  putpixel(9, 9, 4);
  putpixel(10, 5, 4);  // right of the viewport
  putpixel(-1, 5, 4);  // left of it
  EXPECT_EQ(count_all(4), 2);
  EXPECT_EQ(at(100, 100), 4);
  EXPECT_EQ(at(109, 109), 4);
  setviewport(100, 100, 109, 109, 0);
  putpixel(10, 5, 4);
  putpixel(-101, 5, 4);  // off the screen: nothing
  EXPECT_EQ(count_all(4), 3);
  EXPECT_EQ(at(110, 105), 4);
  setviewport(100, 100, 109, 109, 1);
  EXPECT_EQ(getpixel(10, 5), 4u);  // outside the viewport: still read
  EXPECT_EQ(getpixel(-100, -100), 0u);
  machine_.screen().set_pixel(0, 0, 7);
  EXPECT_EQ(getpixel(-100, -100), 7u);
  EXPECT_EQ(getpixel(-101, 0), 0u);  // off the screen
  // 540 + 100 is 640 and 380 + 100 is 480, one past the last column and row; 539 and 379 below
  // reach the corner pixel.
  EXPECT_EQ(getpixel(540, 380), 0u);
  machine_.screen().set_pixel(639, 479, 5);
  EXPECT_EQ(getpixel(539, 379), 5u);
}

TEST_F(StateTest, PaletteEntriesSelectColourRegisters) {
  Screen& s = machine_.screen();
  // The lookup takes two steps: entry 6 holds 20, and register 20 holds this brown.
  EXPECT_EQ(s.colour(6), (Rgb{0xAA, 0x55, 0x00}));
  // A bitmap's palette: register i set from 6-bit components, entry i to it.
  setrgbpalette(5, 63, 32, 0);
  setpalette(5, 5);
  // Components stretch from 0..63 to 0..255, so 32 becomes 130 (0x82); a plain shift by two bits
  // would give 128.
  EXPECT_EQ(s.colour(5), (Rgb{0xFF, 0x82, 0x00}));
  setpalette(1, 4);
  EXPECT_EQ(s.colour(1), (Rgb{0xAA, 0x00, 0x00}));
  palettetype p;
  getpalette(&p);
  EXPECT_EQ(p.size, 16);
  EXPECT_EQ(p.colors[1], 4);
  EXPECT_EQ(p.colors[6], 20);
  EXPECT_EQ(getpalettesize(), 16);
  palettetype change = *getdefaultpalette();
  EXPECT_EQ(change.colors[6], 20);
  change.colors[2] = -1;  // unchanged
  change.colors[7] = 63;
  setallpalette(&change);
  // Entry 1 was 4 until now; the default table puts 1 back.
  EXPECT_EQ(s.palette_entry(1), 1);
  EXPECT_EQ(s.palette_entry(7), 63);
  setpalette(16, 0);
  EXPECT_EQ(graphresult(), grError);
}

TEST_F(StateTest, BackgroundColourRecoloursColourZero) {
  Screen& s = machine_.screen();
  setbkcolor(1);
  EXPECT_EQ(getbkcolor(), 1);
  EXPECT_EQ(s.colour(0), (Rgb{0x00, 0x00, 0xAA}));
  setbkcolor(0);
  EXPECT_EQ(s.colour(0), (Rgb{0, 0, 0}));
}

TEST_F(StateTest, DrawingMarksTheScreenChanged) {
  // Only growth is compared, so a call may raise the counter by more than one.
  const auto g0 = machine_.screen().generation();
  line(0, 0, 10, 10);
  const auto g1 = machine_.screen().generation();
  EXPECT_GT(g1, g0);
  setfillstyle(SOLID_FILL, 3);
  bar(0, 0, 100, 100);
  EXPECT_GT(machine_.screen().generation(), g1);
}

}  // namespace
