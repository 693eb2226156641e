// A drawing that shows every primitive of the graphics library, written as
// graphics_demo.png in the build directory for a person to look at; the
// test checks a few landmarks of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/png.h"
#include "pc/display/graphics.h"
#include "pc/machine/machine.h"

namespace {

using namespace pc;

void label(int x, int y, const char* text) {
  setcolor(15);
  outtextxy(x, y, text);
}

void draw_demo() {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, nullptr);
  setfillstyle(XHATCH_FILL, 3);
  bar(0, 0, getmaxx(), getmaxy());

  // Fill styles 0-12.
  const unsigned char user[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  for (int s = 0; s <= USER_FILL; ++s) {
    if (s == USER_FILL)
      setfillpattern(user, 14);
    else
      setfillstyle(s, 14);
    setcolor(15);
    bar3d(10 + s * 48, 10, 50 + s * 48, 50, 0, 0);
  }

  // Line styles, thin and thick, and a user pattern.
  setviewport(10, 60, 320, 150, 1);
  clearviewport();
  const int styles[] = {SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE};
  for (int i = 0; i < 5; ++i) {
    setcolor(9 + i);
    setlinestyle(styles[i], 0xA0A0, NORM_WIDTH);
    line(5, 5 + i * 8, 150, 5 + i * 8);
    setlinestyle(styles[i], 0xA0A0, THICK_WIDTH);
    line(160, 5 + i * 8, 300, 5 + i * 8);
  }
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  // A fan of lines from one point, and rectangles.
  setcolor(10);
  for (int a = 0; a <= 8; ++a) line(40, 85, 5 + a * 10, 48);
  setcolor(12);
  rectangle(100, 50, 140, 85);
  moveto(150, 50);
  setcolor(11);
  lineto(190, 85);
  linerel(40, -35);
  moverel(10, 0);
  linerel(30, 35);
  // Clipping: a line running out of the viewport.
  setcolor(13);
  line(250, 60, 400, 120);

  // Seven-segment eight and a bevelled box.
  setviewport(330, 60, 630, 150, 1);
  clearviewport();
  setcolor(10);
  const int z = 2, x = 10, y = 5;
  line(x, y, x, y + 12 * z);
  line(x, y + 12 * z, x, y + 24 * z);
  line(x + z, y + 24 * z, x + 14 * z, y + 24 * z);
  line(x + 14 * z, y + 24 * z, x + 14 * z, y + 12 * z);
  line(x + 14 * z, y + 12 * z, x + 14 * z, y);
  line(x + z, y, x + 14 * z, y);
  line(x + z, y + 12 * z, x + 14 * z, y + 12 * z);
  setfillstyle(SOLID_FILL, 7);
  bar(61, 6, 139, 44);
  setcolor(15);
  moveto(60, 45);
  lineto(60, 5);
  lineto(140, 5);
  setcolor(0);
  lineto(140, 45);
  lineto(60, 45);
  setfillstyle(SOLID_FILL, 2);
  bar(161, 6, 239, 44);
  setcolor(0);
  moveto(160, 45);
  lineto(160, 5);
  lineto(240, 5);
  setcolor(15);
  lineto(240, 45);
  lineto(160, 45);

  // Polygon, flood fill with a hole, XOR.
  setviewport(0, 0, getmaxx(), getmaxy(), 0);
  setfillstyle(SOLID_FILL, 0);
  bar(10, 160, 630, 300);
  const int arrow[] = {30, 170, 60, 170, 50, 180, 70, 200, 60, 210, 40, 190, 30, 200};
  setcolor(15);
  setfillstyle(SOLID_FILL, 4);
  fillpoly(7, arrow);
  setcolor(14);
  rectangle(100, 170, 200, 290);
  rectangle(130, 200, 170, 240);
  setfillstyle(SLASH_FILL, 9);
  floodfill(110, 180, 14);
  setcolor(15);
  setwritemode(XOR_PUT);
  rectangle(220, 170, 300, 290);
  line(220, 170, 300, 290);
  setwritemode(COPY_PUT);

  // Image copies with every operation.
  std::vector<unsigned char> image(imagesize(30, 170, 70, 210));
  getimage(30, 170, 70, 210, image.data());
  const int ops[] = {COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT};
  for (int i = 0; i < 5; ++i) putimage(320 + i * 60, 170, image.data(), ops[i]);
  putimage(615, 250, image.data(), COPY_PUT);  // cut at the screen's edge

  // Text: default font sizes, small font sizes, justification, vertical.
  setfillstyle(SOLID_FILL, 1);
  bar(10, 310, 630, 470);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  label(20, 320,
        "Default 8x8: ABC abc 0123 !@#$%^&*() \x01\x02\x03\xB0\xB1\xB2\xC9\xCD\xBB\xE0\xE1\xE3");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  label(20, 332, "Size 2");
  for (int s = 1; s <= 10; s += 3) {
    settextstyle(SMALL_FONT, HORIZ_DIR, s);
    label(20 + (s - 1) * 45, 355, "Small");
  }
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  label(20, 420, "Hz 440.0  The quick brown fox jumps over the lazy dog. 0123456789");
  label(20, 428, "Lines 8 pixels apart: gjpqy under ABC.");
  // Justification: each text placed against a red cross at its point.
  struct Anchor {
    int x, y, horiz, vert;
    const char* text;
  };
  const Anchor anchors[] = {{440, 395, CENTER_TEXT, CENTER_TEXT, "centre"},
                            {560, 395, RIGHT_TEXT, BOTTOM_TEXT, "right-bottom"},
                            {440, 445, LEFT_TEXT, TOP_TEXT, "left-top"}};
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  for (const Anchor& a : anchors) {
    setcolor(12);
    line(a.x - 8, a.y, a.x + 8, a.y);
    line(a.x, a.y - 8, a.x, a.y + 8);
    settextjustify(a.horiz, a.vert);
    label(a.x, a.y, a.text);
  }
  settextjustify(LEFT_TEXT, BOTTOM_TEXT);
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  label(600, 465, "vertical");
  settextstyle(SMALL_FONT, VERT_DIR, 4);
  label(615, 465, "vertical small");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

// Every glyph of both fonts: the 256 of the 8 x 8 font in a 16 x 16 grid,
// the stroked font at sizes 4 and 8.
void draw_fonts() {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, nullptr);
  char one[2] = {0, 0};
  for (int c = 1; c < 256; ++c) {
    one[0] = static_cast<char>(c);
    outtextxy(8 + (c % 16) * 12, 8 + (c / 16) * 12, one);
  }
  std::string ascii;
  for (int c = 32; c < 127; ++c) ascii += static_cast<char>(c);
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  for (int i = 0; i < 3; ++i) outtextxy(220, 10 + i * 8, ascii.substr(i * 32, 32).c_str());
  settextstyle(SMALL_FONT, HORIZ_DIR, 8);
  for (int i = 0; i < 4; ++i) outtextxy(220, 60 + i * 16, ascii.substr(i * 24, 24).c_str());
  settextstyle(SMALL_FONT, HORIZ_DIR, 10);
  for (int i = 0; i < 4; ++i) outtextxy(8, 220 + i * 20, ascii.substr(i * 24, 24).c_str());
}

TEST(GraphicsDemo, DrawsEveryPrimitiveIntoAPicture) {
  Machine m;
  CurrentMachine cm(m);
  draw_demo();
  ComposedFrame frame;
  m.screen().compose(frame);
  EXPECT_EQ(base::write_png("graphics_demo.png", frame), "");
  // Landmarks: the hatched background, the filled arrow, the flood fill's
  // hole left black.
  EXPECT_EQ(getpixel(0, 0), 3u);
  EXPECT_EQ(getpixel(45, 180), 4u);
  EXPECT_EQ(getpixel(150, 220), 0u);
}

TEST(GraphicsDemo, DrawsBothFontsIntoAPicture) {
  Machine m;
  CurrentMachine cm(m);
  draw_fonts();
  ComposedFrame frame;
  m.screen().compose(frame);
  EXPECT_EQ(base::write_png("graphics_fonts.png", frame), "");
}

}  // namespace
