// Screen image blocks and bitmap files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/display/graphics.h"
#include "pc/dos/alloc.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// Checks saving screen rectangles into heap blocks and drawing them back, and drawing 4-bit bitmap
// files with a cached copy. The path under test is getfiguremem, which allocates a figure from
// extents (width - 1, height - 1), then getfigure to fill it, putfigure to draw it and
// freefiguremem to give it back. The scribbled picture makes a shifted row or column show up, and
// used measures the heap around an allocation. The bitmap tests write their own files and reach
// them through the BMP environment variable, which they unset at the end.
class Figures : public test::Toolkit {
 protected:
  // A picture no two rows or columns of which are alike.
  void scribble() {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pc::putpixel(x, y, (x * 7 + y * 13 + (x * y) % 5) & 15);
  }
  long used() {
    long n = 0;
    pc::heapinfo hi;
    // Only blocks in use are added up, so the difference of two calls is what was allocated
    // between them.
    while (pc::heapwalk(&hi) == pc::_HEAPOK)
      if (hi.in_use) n += static_cast<long>(hi.size);
    return n;
  }
};

TEST_F(Figures, BlocksOfSixtyRows) {
  struct Case {
    // dy is the height minus one. There are dy / 60 full blocks, and the last block takes the dy %
    // 60 + 1 rows left: 119 gives 1 block and 60 more rows, 120 gives 2 blocks and 1 row.
    int dy, blocks;
  } cases[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {479, 7}};
  for (const Case& c : cases) {
    ptrfig p = nullptr;
    getfiguremem(&p, 639, c.dy);
    EXPECT_EQ(p->blocks, c.blocks) << c.dy;
    EXPECT_EQ(p->lastblocksize, pc::imagesize(0, 0, 639, c.dy % 60)) << c.dy;
    freefiguremem(p);
  }
}

TEST_F(Figures, AFullWidthBlockIsAboutNineteenKilobytes) {
  ptrfig p = nullptr;
  getfiguremem(&p, 639, 479);
  // 640 pixels at 4 bits take 320 bytes, and 60 such rows take 19200; the tolerance leaves space
  // for a header.
  EXPECT_NEAR(p->blocksize, 19200, 100);
  freefiguremem(p);
}

TEST_F(Figures, SavedRectanglesComeBackExactly) {
  struct Case {
    // The heights lie around the 60-row block limit: 1, 59, 60, 61 and 480 rows, then two narrow
    // strips at the screen's edge.
    int x1, y1, x2, y2;
  } cases[] = {{10, 10, 200, 10}, {0, 0, 639, 58},      {3, 100, 300, 159}, {5, 7, 600, 67},
               {0, 0, 639, 479},  {630, 470, 639, 479}, {17, 420, 18, 479}};
  for (const Case& c : cases) {
    scribble();
    const auto before = screen();
    ptrfig p = nullptr;
    getfiguremem(&p, c.x2 - c.x1, c.y2 - c.y1);
    getfigure(c.x1, c.y1, c.x2, c.y2, p);
    // Painting over the whole screen means the picture can only come back from the figure.
    pc::setfillstyle(pc::SOLID_FILL, 9);
    pc::bar(0, 0, 639, 479);
    putfigure(c.x1, c.y1, p, pc::COPY_PUT);
    for (int y = c.y1; y <= c.y2; ++y)
      for (int x = c.x1; x <= c.x2; ++x)
        ASSERT_EQ(pixel(x, y), before[y * 640 + x])
            << x << "," << y << " of case " << c.y2 - c.y1 + 1;
    if (c.x1 > 0) {
      EXPECT_EQ(pixel(c.x1 - 1, c.y1), 9) << "nothing beyond the rectangle";
    }
    freefiguremem(p);
  }
}

TEST_F(Figures, EstimateIsNeverBelowWhatIsTaken) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{0, 0, 0, 0}, {0, 0, 638, 334}, {5, 5, 104, 104}, {0, 0, 639, 479}, {1, 2, 3, 61}};
  for (const Case& c : cases) {
    const long before = used();
    ptrfig p = nullptr;
    getfiguremem(&p, c.x2 - c.x1, c.y2 - c.y1);
    const long taken = used() - before;
    // An estimate that is too high only wastes room, while one that is too low would let a caller
    // start an allocation that cannot be met.
    EXPECT_GE(figuresize(c.x1, c.y1, c.x2, c.y2), taken);
    freefiguremem(p);
    EXPECT_EQ(used(), before) << "everything is given back";
  }
}

TEST_F(Figures, MoveFigureCopies) {
  scribble();
  ptrfig a = nullptr, b = nullptr;
  // 131 rows make blocks of 60, 60 and 11, so the copy has to carry more than one block.
  getfiguremem(&a, 99, 130);
  getfiguremem(&b, 99, 130);
  getfigure(20, 30, 119, 160, a);
  movefigure(a, b);
  pc::setfillstyle(pc::SOLID_FILL, 0);
  pc::bar(0, 0, 639, 479);
  putfigure(300, 200, b, pc::COPY_PUT);
  putfigure(20, 30, a, pc::XOR_PUT);
  // b at (300, 200) equals a's picture, which was taken at (20, 30).
  pc::setfillstyle(pc::SOLID_FILL, 0);
  pc::bar(20, 30, 119, 160);
  putfigure(20, 30, a, pc::COPY_PUT);
  for (int y = 0; y <= 130; ++y)
    for (int x = 0; x <= 99; ++x) ASSERT_EQ(pixel(300 + x, 200 + y), pixel(20 + x, 30 + y));
  freefiguremem(a);
  freefiguremem(b);
}

TEST_F(Figures, MaxavailIsTheLargerOfTheTopAndTheLargestFreeBlock) {
  void* a = pc::farmalloc(100000);
  // This small block lies between a and the top of the heap, so freeing a later leaves a hole
  // instead of joining the top.
  void* b = pc::farmalloc(16);
  const long top = static_cast<long>(pc::coreleft());
  EXPECT_EQ(maxavail(), top);
  void* rest = pc::farmalloc(pc::coreleft() - 64);  // leave the top nearly empty
  ASSERT_NE(rest, nullptr);
  pc::farfree(a);
  EXPECT_EQ(maxavail(), static_cast<long>(pc::heap_block_bytes(100000)));
  pc::farfree(b);
  pc::farfree(rest);
}

// A 4-bit BMP with the pixel data at byte 118: colour (x + 2y) % 16.
std::string write_bmp(const std::string& dir, const char* name, int w, int h, int rows = -1) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes make 118. Header
  // fields not set below stay zero.
  std::vector<unsigned char> head(118, 0);
  head[0] = 'B';
  head[1] = 'M';
  head[18] = static_cast<unsigned char>(w);
  head[19] = static_cast<unsigned char>(w >> 8);
  head[22] = static_cast<unsigned char>(h);
  head[23] = static_cast<unsigned char>(h >> 8);
  for (int i = 0; i < 16; ++i) {  // a palette of greys, blue first
    // Entry i holds blue 16i, green 8i and red 4i, all multiples of 4, so dividing by 4 loses
    // nothing: entry 3 is red 12, green 24, blue 48.
    head[54 + 4 * i] = static_cast<unsigned char>(i * 16);
    head[55 + 4 * i] = static_cast<unsigned char>(i * 8);
    head[56 + 4 * i] = static_cast<unsigned char>(i * 4);
  }
  std::fwrite(head.data(), 1, head.size(), f);
  // Rows are padded to 4 bytes: 17 pixels need 9 bytes and take (24 / 8) * 4 = 12.
  const int row_bytes = ((w + 7) / 8) * 4;
  // A count below h cuts the file short while the header still claims h rows.
  if (rows < 0) rows = h;
  for (int r = 0; r < rows; ++r) {
    const int y = h - 1 - r;  // bottom row first
    // Padding of 0xFF would show as colour 15 if it were drawn.
    std::vector<unsigned char> row(row_bytes, 0xFF);
    for (int x = 0; x < w; ++x) {
      const int c = (x + 2 * y) % 16;
      row[x / 2] = x % 2 ? (row[x / 2] & 0xF0) | c : (row[x / 2] & 0x0F) | c << 4;
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
  return path;
}

TEST_F(Figures, BitmapsAreDrawnOnceThenFromMemory) {
  const std::string dir = ::testing::TempDir();
  const std::string path = write_bmp(dir, "b17.bmp", 17, 5);
  setenv("BMP", dir.c_str(), 1);
  pc::setfillstyle(pc::SOLID_FILL, 0);
  pc::bar(0, 0, 639, 479);
  int dx = -1, dy = -1;
  ptrfig cache = nullptr;
  drawbitmap(100, 50, &dx, &dy, &cache, "b17.bmp");
  EXPECT_EQ(dx, 16);
  EXPECT_EQ(dy, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(pixel(100 + x, 50 + y), (x + 2 * y) % 16);
  EXPECT_EQ(pixel(117, 50), 0) << "the row's padding is not drawn";
  ASSERT_NE(cache, nullptr);
  // The palette registers took the file's colours (8-bit components / 4).
  EXPECT_EQ(machine.screen().colour(3), (pc::Rgb{12, 24, 48}));
  std::remove(path.c_str());
  pc::bar(0, 0, 639, 479);
  // Reset to show that a draw from the cache reports the extents too.
  dx = dy = -1;
  drawbitmap(200, 60, &dx, &dy, &cache, "b17.bmp");
  EXPECT_EQ(dx, 16);
  EXPECT_EQ(dy, 4);
  EXPECT_EQ(pixel(200 + 3, 60 + 2), 7) << "drawn from the cache, the file being gone";
  unsetenv("BMP");
}

TEST_F(Figures, BadBitmapsDrawWhatIsSafe) {
  const std::string dir = ::testing::TempDir();
  setenv("BMP", dir.c_str(), 1);
  struct Case {
    const char* name;
    int w, h, rows;
    bool draws;
  } cases[] = {
      {"wide.bmp", 700, 3, 3, false},    // wider than the row buffer
      {"tall.bmp", 8, 600, 600, false},  // taller than the screen
      {"short.bmp", 8, 10, 4, true},     // a truncated file: the rows it holds
  };
  for (const Case& c : cases) {
    write_bmp(dir, c.name, c.w, c.h, c.rows);
    pc::setfillstyle(pc::SOLID_FILL, 0);
    pc::bar(0, 0, 639, 479);
    int dx = 1234, dy = 5678;
    ptrfig cache = nullptr;
    drawbitmap(0, 0, &dx, &dy, &cache, c.name);
    if (c.draws) {
      EXPECT_EQ(dx, c.w - 1) << c.name;
      // The four rows in the file are 9 down to 6, so row 9 has colour 19 % 16 = 3, while row 0,
      // which would be 1, stays 0.
      EXPECT_EQ(pixel(1, 9), (1 + 18) % 16) << "the bottom row comes first in the file";
      EXPECT_EQ(pixel(1, 0), 0) << "rows missing from the file stay undrawn";
    } else {
      EXPECT_EQ(dx, 1234) << c.name;
      EXPECT_EQ(dy, 5678) << c.name;
      EXPECT_EQ(count(0, 0, 0, 639, 479), 640 * 480) << c.name;
    }
  }
  int dx = 1, dy = 2;
  ptrfig cache = nullptr;
  drawbitmap(0, 0, &dx, &dy, &cache, "missing.bmp");
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(dy, 2);
  EXPECT_EQ(cache, nullptr);
  unsetenv("BMP");
}

}  // namespace
