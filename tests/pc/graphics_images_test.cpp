// Images: their size, their header, exact restoration of any rectangle
// (the toolkit saves screens in blocks of 60 rows), the put operations and
// clipping at the screen's edges.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "graphics_fixture.h"

namespace {

using namespace pc;
using graphics_test::GraphicsTest;

// Copies rectangles between the screen and memory with getimage and putimage, then compares bytes
// or whole-screen snapshots with a model computed pixel by pixel. An image is a four-byte header
// followed by rows of packed pixels, and its buffer must first be sized with imagesize for the
// same corners. Tests usually fill the screen with a seeded picture, take the image, change or
// clear the screen, put the image back and check both the target and its surroundings. Snapshots
// hold one byte per pixel, so pixel (x, y) is at index y * 640 + x.
class ImagesTest : public GraphicsTest {};

// The size is 4 + height x ((width + 1) / 2), rounding each row up to a whole byte. Three pixels
// in one row need 2 bytes, giving 6. Corners given in reverse order count the same way: (10, 10)
// to (5, 3) is 6 wide and 8 high, giving 4 + 8 x 3.
TEST(ImageSize, IsTheHeaderAndTwoPixelsAByte) {
  struct Case {
    int l, t, r, b;
    unsigned bytes;
  };
  const Case cases[] = {{0, 0, 0, 0, 5},           {0, 0, 1, 0, 5},
                        {0, 0, 2, 0, 6},           {0, 0, 8, 8, 4 + 9 * 5},
                        {0, 1, 639, 60, 19204},    {0, 0, 639, 479, 153604},
                        {10, 10, 5, 3, 4 + 8 * 3}, {-5, -5, 5, 5, 4 + 11 * 6}};
  for (const Case& c : cases)
    EXPECT_EQ(imagesize(c.l, c.t, c.r, c.b), c.bytes) << c.l << "," << c.t;
  // An extent of 70000 does not fit the header's 16-bit field, and the size returned is 0.
  EXPECT_EQ(imagesize(0, 0, 70000, 0), 0u);
}

TEST_F(ImagesTest, HeaderHoldsTheExtentsAndGetimageWritesExactlyImagesize) {
  scribble();
  // The third rectangle runs past the right edge of the screen, yet its header must still hold the
  // full extent of 640.
  for (const auto& r :
       {std::array<int, 4>{0, 0, 8, 8}, {3, 7, 3, 7}, {10, 20, 650, 22}, {0, 0, 639, 479}}) {
    const unsigned size = imagesize(r[0], r[1], r[2], r[3]);
    // Eight guard bytes after the image reveal a write past the size that imagesize promised.
    std::vector<unsigned char> image(size + 8, 0xEE);
    getimage(r[0], r[1], r[2], r[3], image.data());
    // The header stores right - left and bottom - top, low byte first, so each is one less than
    // the width or height. An extent of 640 is stored as 0x80, 0x02.
    EXPECT_EQ(image[0] | image[1] << 8, r[2] - r[0]);
    EXPECT_EQ(image[2] | image[3] << 8, r[3] - r[1]);
    for (unsigned i = size; i < size + 8; ++i) EXPECT_EQ(image[i], 0xEE);
  }
  // The last byte is the last row's last pixels: (8, 8) in the high nibble.
  std::vector<unsigned char> image(imagesize(0, 0, 8, 8));
  getimage(0, 0, 8, 8, image.data());
  // Nine pixels make an odd row, so its fifth byte carries a single pixel and a low nibble of 0.
  EXPECT_EQ(image.back(), at(8, 8) << 4);
}

TEST_F(ImagesTest, GetThenPutAtTheSameCornerRestoresAnyRectangle) {
  struct Case {
    int l, t, r, b;
  };
  // Single pixels, odd left edges and heights of 59, 60 and 61 rows are the boundary cases here.
  const Case cases[] = {
      {0, 0, 639, 479},   {0, 0, 0, 0},         {639, 479, 639, 479}, {1, 1, 638, 478},
      {5, 10, 5, 69},     {7, 3, 300, 3},       {0, 100, 639, 158},   {0, 100, 639, 159},
      {0, 100, 639, 160}, {601, 420, 639, 479}, {33, 17, 66, 250},    {630, 0, 639, 60},
      {2, 2, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + " to " + std::to_string(c.r) +
                 "," + std::to_string(c.b));
    scribble(7);
    const auto original = snapshot();
    std::vector<unsigned char> image(imagesize(c.l, c.t, c.r, c.b));
    getimage(c.l, c.t, c.r, c.b, image.data());
    // A different seed changes the picture, so the rectangle can match again only if putimage
    // really writes it.
    scribble(99);
    auto expected = snapshot();
    for (int y = c.t; y <= c.b; ++y)
      for (int x = c.l; x <= c.r; ++x) expected[y * 640 + x] = original[y * 640 + x];
    putimage(c.l, c.t, image.data(), COPY_PUT);
    // Comparing whole screens also catches a pixel written outside the rectangle.
    EXPECT_EQ(snapshot(), expected);
  }
}

TEST_F(ImagesTest, BlocksOfSixtyRowsRestoreAFrameOfAnyHeight) {
  for (int rows : {1, 59, 60, 61, 120, 121, 480}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    const int x1 = 13, y1 = 0, x2 = 500, y2 = rows - 1;
    scribble(3);
    const auto original = snapshot();
    std::vector<std::vector<unsigned char>> blocks;
    // The last block is cut at y2: 61 rows give one block of 60 and one of 1, while 120 rows give
    // two full blocks.
    for (int top = y1; top <= y2; top += 60) {
      const int bottom = std::min(top + 59, y2);
      blocks.emplace_back(imagesize(x1, top, x2, bottom));
      getimage(x1, top, x2, bottom, blocks.back().data());
    }
    EXPECT_EQ(blocks.size(), static_cast<std::size_t>((rows - 1) / 60 + 1));
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, getmaxx(), getmaxy());
    // The header carries the size but not the position, so block i has to be placed at row y1 + 60
    // * i by the caller.
    for (std::size_t i = 0; i < blocks.size(); ++i)
      putimage(x1, y1 + static_cast<int>(i) * 60, blocks[i].data(), COPY_PUT);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(at(x, y), inside ? original[y * 640 + x] : 0) << x << "," << y;
      }
  }
}

// The exact bytes, against the layout itself: widths on either side of the
// 64-pixel blocks the copy works in, odd and even, on and off the screen
// (colour 0 there), and the last low nibble of an odd width left 0.
TEST_F(ImagesTest, ImageBytesAreTheRowsPackedTwoPixelsAByte) {
  struct Case {
    int l, t, r, b;
  };
  const Case cases[] = {{0, 0, 0, 2},     {1, 0, 63, 1},      {0, 5, 63, 6},    {3, 5, 67, 6},
                        {0, 9, 126, 9},   {1, 9, 128, 9},     {2, 9, 130, 10},  {0, 0, 638, 2},
                        {1, 0, 639, 2},   {0, 477, 639, 479}, {-3, 0, 125, 1},  {600, 3, 700, 4},
                        {-5, -2, 660, 1}, {10, 478, 90, 483}, {-700, 0, 700, 0}};
  // One picture serves each case, since getimage only reads the screen.
  scribble(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + " to " + std::to_string(c.r) +
                 "," + std::to_string(c.b));
    // The 0xEE filling makes a byte that getimage skipped stand out from the zeros expected off
    // the screen.
    std::vector<unsigned char> image(imagesize(c.l, c.t, c.r, c.b), 0xEE);
    getimage(c.l, c.t, c.r, c.b, image.data());
    // For columns 3 to 67 the width is 65 and the stride 33, so the second row starts at byte 4 +
    // 33 = 37.
    const int width = c.r - c.l + 1, stride = (width + 1) / 2;
    auto colour = [&](int x, int y) { return x < 0 || y < 0 || x > 639 || y > 479 ? 0 : at(x, y); };
    for (int y = c.t; y <= c.b; ++y)
      for (int i = 0; i < stride; ++i) {
        const int x = c.l + 2 * i;
        // Past the rectangle's last column the low nibble is 0 even where the screen has a pixel
        // there.
        const int right = 2 * i + 1 < width ? colour(x + 1, y) : 0;
        ASSERT_EQ(image[4 + (y - c.t) * stride + i], colour(x, y) << 4 | right) << x << "," << y;
      }
  }
}

TEST_F(ImagesTest, PutOperationsCombineWithTheScreen) {
  struct Case {
    int op;
    // Models one pixel of the operation. COPY_PUT and NOT_PUT ignore the screen, and NOT_PUT keeps
    // to four bits: source 5 gives 10.
    int (*combine)(int dst, int src);
  };
  const Case cases[] = {
      {COPY_PUT, [](int, int s) { return s; }},      {XOR_PUT, [](int d, int s) { return d ^ s; }},
      {OR_PUT, [](int d, int s) { return d | s; }},  {AND_PUT, [](int d, int s) { return d & s; }},
      {NOT_PUT, [](int, int s) { return ~s & 15; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("op " + std::to_string(c.op));
    scribble(5);
    std::vector<unsigned char> image(imagesize(0, 0, 36, 20));
    getimage(0, 0, 36, 20, image.data());
    // Source rows 0 to 20 and target rows 50 to 70 do not overlap, so one snapshot supplies both
    // operands.
    const auto before = snapshot();
    putimage(101, 50, image.data(), c.op);  // odd column
    for (int y = 0; y <= 20; ++y)
      for (int x = 0; x <= 36; ++x)
        ASSERT_EQ(at(101 + x, 50 + y),
                  c.combine(before[(50 + y) * 640 + 101 + x], before[y * 640 + x]))
            << x << "," << y;
    EXPECT_EQ(at(100, 50), before[50 * 640 + 100]);
    // Column 138 is the first one right of the image, 101 + 37.
    EXPECT_EQ(at(138, 50), before[50 * 640 + 138]);
  }
  // A null image is refused with grError.
  putimage(0, 0, nullptr, COPY_PUT);
  EXPECT_EQ(graphresult(), grError);
}

// Wide images put with every operation where the screen's left and right
// edges cut them at odd and even columns.
TEST_F(ImagesTest, WideImagesCombineWithTheScreenWhereverTheyAreCut) {
  const std::pair<int, int (*)(int, int)> ops[] = {
      {COPY_PUT, [](int, int s) { return s; }},      {XOR_PUT, [](int d, int s) { return d ^ s; }},
      {OR_PUT, [](int d, int s) { return d | s; }},  {AND_PUT, [](int d, int s) { return d & s; }},
      {NOT_PUT, [](int, int s) { return ~s & 15; }},
  };
  struct Case {
    int width, x;
  };
  // Width and left column. At -65 the first visible pixel is image column 65, the low nibble of
  // its byte; at -64 it is column 64, a high nibble. At 401 the right edge leaves 239 of 300
  // columns.
  const Case cases[] = {{64, 0},   {65, 3},  {129, -1},  {129, -64}, {200, -65}, {639, -2},
                        {640, -1}, {640, 1}, {300, 400}, {300, 401}, {127, 575}, {96, 7}};
  for (const auto& [op, combine] : ops)
    for (const Case& c : cases) {
      SCOPED_TRACE("op " + std::to_string(op) + ", " + std::to_string(c.width) + " wide at " +
                   std::to_string(c.x));
      scribble(static_cast<unsigned>(c.width + c.x + 700));
      std::vector<unsigned char> image(imagesize(0, 0, c.width - 1, 2));
      getimage(0, 0, c.width - 1, 2, image.data());
      const auto before = snapshot();
      auto expected = before;
      for (int y = 0; y < 3; ++y)
        for (int i = 0; i < c.width; ++i) {
          const int x = c.x + i;
          // Columns off the screen are dropped; without this the index would run into the
          // neighbouring row.
          if (x < 0 || x > 639) continue;
          expected[(200 + y) * 640 + x] = combine(before[(200 + y) * 640 + x], before[y * 640 + i]);
        }
      putimage(c.x, 200, image.data(), op);
      ASSERT_EQ(snapshot(), expected);
    }
}

TEST_F(ImagesTest, PutimageIsClippedAtTheScreensEdgesOnly) {
  scribble(11);
  std::vector<unsigned char> image(imagesize(0, 0, 19, 19));
  getimage(0, 0, 19, 19, image.data());
  const auto source = snapshot();
  struct Case {
    int x, y;
  };
  for (const Case& c :
       {Case{630, 470}, Case{-5, -7}, Case{-19, 100}, Case{639, 479}, Case{700, 0}, Case{0, -20}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    cleardevice();
    setviewport(300, 300, 310, 310, 1);  // a small clipping viewport does not clip images
    // Positions are relative to the viewport's origin, so subtracting 300 puts the image at screen
    // position (c.x, c.y).
    putimage(c.x - 300, c.y - 300, image.data(), COPY_PUT);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int sx = c.x + x, sy = c.y + y;
        if (sx < 0 || sy < 0 || sx > 639 || sy > 479) continue;
        ASSERT_EQ(at(sx, sy), source[y * 640 + x]) << x << "," << y;
      }
    // Counts the visible pixels that are not 0. Matching it against the whole screen catches
    // pixels that wrapped round an edge; for (700, 0) and (0, -20) the screen must stay black.
    int non_zero_expected = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int sx = c.x + x, sy = c.y + y;
        if (sx >= 0 && sy >= 0 && sx <= 639 && sy <= 479)
          non_zero_expected += source[y * 640 + x] != 0;
      }
    EXPECT_EQ(640 * 480 - count_all(0), non_zero_expected);
  }
}

TEST_F(ImagesTest, GetimageIsViewportRelativeAndStoresZeroOffTheScreen) {
  setfillstyle(SOLID_FILL, 6);
  bar(0, 0, getmaxx(), getmaxy());
  // The viewport is the last 10 x 10 pixels of the screen, so a 20 x 20 image from its origin has
  // 100 pixels on the screen and 300 off it.
  setviewport(630, 470, 639, 479, 1);
  std::vector<unsigned char> image(imagesize(0, 0, 19, 19));
  getimage(0, 0, 19, 19, image.data());
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  cleardevice();
  putimage(0, 0, image.data(), COPY_PUT);
  EXPECT_EQ(count(0, 0, 9, 9, 6), 100);
  EXPECT_EQ(count(0, 0, 19, 19, 0), 300);
}

}  // namespace
