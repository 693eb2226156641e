// Where the picture sits in the window, window positions back to screen
// pixels, and the pointer drawn over the picture.
#include <gtest/gtest.h>

#include "host/picture.h"

namespace {

// A wanted scale of 0 asks for the largest whole scale that fits. The second line holds the
// expected result.
struct FitCase {
  int area_w, area_h, picture_w, picture_h, wanted;
  int scale, x, y;
};

TEST(PictureTest, FitsAtAWholeScaleCentred) {
  // For 1920 x 1040 the width would allow 3 but the height only 2. The picture is then 1280 x 960,
  // and half of what is left over gives 320 and 40.
  const FitCase cases[] = {
      {640, 480, 640, 480, 0, 1, 0, 0},       // exact
      {1920, 1040, 640, 480, 0, 2, 320, 40},  // height decides
      {1920, 1080, 640, 400, 0, 2, 320, 140}, {2560, 1440, 640, 480, 0, 3, 320, 0},
      {1920, 1080, 640, 480, 1, 1, 640, 300},  // wanted smaller than the fit
      {1280, 960, 640, 480, 4, 2, 0, 0},       // wanted larger: reduced
      {320, 200, 640, 480, 0, 1, -160, -140},  // too small: scale 1, cut evenly
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area_w << "x" << c.area_h << " want " << c.wanted);
    const host::Layout l =
        host::fit_picture(c.area_w, c.area_h, c.picture_w, c.picture_h, c.wanted);
    EXPECT_EQ(l.scale, c.scale);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    // The layout has the size of the scaled picture even when the area is smaller, as in the 320 x
    // 200 case with its negative origin.
    EXPECT_EQ(l.width, c.picture_w * c.scale);
    EXPECT_EQ(l.height, c.picture_h * c.scale);
  }
}

TEST(PictureTest, WindowPositionsMapToScreenPixelsAndBack) {
  const host::Layout l = host::fit_picture(1920, 1080, 640, 480, 2);  // at 320, 60
  // At scale 2 the offset from 320, 60 is halved and rounded down: 1599 - 320 = 1279 gives 639.
  // Positions in the border are held to the nearest edge pixel.
  struct {
    int wx, wy, x, y;
  } cases[] = {
      {320, 60, 0, 0}, {321, 61, 0, 0}, {322, 62, 1, 1},        {1599, 1019, 639, 479},
      {0, 0, 0, 0},    {319, 59, 0, 0}, {1919, 1079, 639, 479}, {960, 540, 320, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wx << "," << c.wy);
    const host::ScreenPoint s = host::to_screen(l, c.wx, c.wy, 640, 480);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
  }
  // The trip starts from screen pixels because two window positions per axis share one pixel at
  // this scale, so the reverse trip could not be exact. Making y depend on x also shows up swapped
  // axes.
  for (int x : {0, 1, 317, 639}) {
    const host::ScreenPoint a = host::to_area(l, x, 479 - x / 2);
    const host::ScreenPoint back = host::to_screen(l, a.x, a.y, 640, 480);
    EXPECT_EQ(back.x, x);
    EXPECT_EQ(back.y, 479 - x / 2);
  }
}

TEST(PictureTest, TextModeKeepsTheDriversRange) {
  // A 640 x 400 picture still reports positions in 0..479.
  const host::Layout l = host::fit_picture(640, 400, 640, 400, 1);
  EXPECT_EQ(host::to_screen(l, 10, 399, 640, 480).y, 399);
  // The limit comes from the 640 x 480 passed in, not from the height of the layout.
  EXPECT_EQ(host::to_screen(l, 10, 5000, 640, 480).y, 479);
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.width = 32;
    frame.height = 24;
    frame.indices.assign(32 * 24, 1);
    frame.colours[1] = {0x00, 0x00, 0xAA};
    frame.colours[14] = {0xFF, 0xFF, 0x55};
    frame.indices[5] = 14;
    // The presentation points at the fixture's frame, so a test can alter the frame and render
    // again without setting p up anew.
    p.frame = &frame;
  }
  // Rows are stored one after another without padding. Valid only once render_argb has filled
  // argb.
  std::uint32_t at(int x, int y) const { return argb[y * frame.width + x]; }

  base::IndexedPicture frame;
  host::Presentation p;
  std::vector<std::uint32_t> argb;
};

TEST_F(RenderTest, ColoursComeFromTheFramesPalette) {
  render_argb(p, argb);
  ASSERT_EQ(argb.size(), 32u * 24u);
  EXPECT_EQ(at(0, 0), 0xFF0000AAu);
  EXPECT_EQ(at(5, 0), 0xFFFFFF55u);
  frame.colours[1] = {0x12, 0x34, 0x56};  // a palette change shows
  // The indices have not changed, so the new colour appears only if the palette is looked up on
  // every render.
  render_argb(p, argb);
  EXPECT_EQ(at(0, 0), 0xFF123456u);
}

TEST_F(RenderTest, PointerIsDrawnOverThePictureWithItsTipAtThePosition) {
  p.pointer_visible = true;
  p.pointer_x = 3;
  p.pointer_y = 2;
  render_argb(p, argb);
  EXPECT_EQ(at(3, 2), 0xFF000000u) << "the tip is outline";
  EXPECT_EQ(at(2, 2), 0xFF0000AAu) << "left of the tip is picture";
  EXPECT_EQ(at(4, 4), 0xFFFFFFFFu) << "inside is white";
  // The last column of the shape's top row is see-through, so the picture colour remains there.
  EXPECT_EQ(at(3 + host::kPointerWidth - 1, 2), 0xFF0000AAu) << "transparent corner";
  EXPECT_EQ(frame.indices[2 * 32 + 3], 1) << "the frame itself is untouched";

  p.pointer_visible = false;
  render_argb(p, argb);
  EXPECT_EQ(at(3, 2), 0xFF0000AAu);
}

TEST_F(RenderTest, PointerIsClippedAtTheEdges) {
  p.pointer_visible = true;
  // The three positions leave just the tip inside, start beyond the top left corner, and lie
  // wholly outside the 32 x 24 frame.
  for (auto [x, y] : {std::pair{31, 23}, std::pair{-5, -10}, std::pair{639, 479}}) {
    p.pointer_x = x;
    p.pointer_y = y;
    render_argb(p, argb);  // ASan catches a write outside
    EXPECT_EQ(argb.size(), 32u * 24u);
  }
  p.pointer_x = 31;
  p.pointer_y = 23;
  render_argb(p, argb);
  // Clipping must cut the pointer pixel by pixel: with its tip on the last pixel, that one pixel
  // is still drawn.
  EXPECT_EQ(at(31, 23), 0xFF000000u);
}

TEST(PointerShapeTest, IsAClosedArrow) {
  int fill = 0;
  for (int row = 0; row < host::kPointerHeight; ++row) {
    ASSERT_EQ(std::string(host::kPointerShape[row]).size(), std::size_t(host::kPointerWidth));
    const std::string r = host::kPointerShape[row];
    // Every white pixel is enclosed left and right by outline on its row.
    for (std::size_t c = 0; c < r.size(); ++c) {
      // '.' is white fill and 'X' is outline. The two searches below run left and right from this
      // column.
      if (r[c] != '.') continue;
      ++fill;
      EXPECT_NE(r.find_last_of('X', c), std::string::npos);
      EXPECT_NE(r.find('X', c), std::string::npos);
    }
  }
  // Without a minimum, a shape with no fill at all would pass the loop unchecked.
  EXPECT_GT(fill, 40);
  EXPECT_EQ(host::kPointerShape[0][0], 'X');
}

}  // namespace
