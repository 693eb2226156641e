// The resizable window: the picture at the largest whole scale its size
// takes, centred or cut evenly; window positions back to screen pixels over
// the picture and its borders; the window's own size following the mode
// until the user sizes it, and through full screen.
#include <gtest/gtest.h>

#include "base/window_sizing.h"
#include "host/picture.h"

namespace {

using base::WindowSize;

struct ResizedCase {
  const char* what;
  int area_w, area_h, picture_w, picture_h;
  int scale, x, y;
};

// A window smaller than the picture shows it at scale 1 cut evenly on both
// sides (an odd shortfall cuts the extra pixel on the right or bottom), not
// shrunk: shrinking by a fraction would blur or drop lines.
TEST(ResizedWindowTest, PictureAtTheLargestWholeScaleCentred) {
  const ResizedCase cases[] = {
      {"graphics, 1400x1000", 1400, 1000, 640, 480, 2, 60, 20},
      {"text mode, 1400x1000", 1400, 1000, 640, 400, 2, 60, 100},
      {"odd size", 1399, 999, 640, 480, 2, 59, 19},
      {"one pixel short of scale 2", 1279, 960, 640, 480, 1, 319, 240},
      {"scale 3 by height", 2000, 1440, 640, 480, 3, 40, 0},
      {"wide and low", 3000, 500, 640, 480, 1, 1180, 10},
      {"smaller, even shortfall", 600, 400, 640, 480, 1, -20, -40},
      {"smaller, odd shortfall", 637, 477, 640, 480, 1, -1, -1},
      {"one pixel", 1, 1, 640, 400, 1, -319, -199},
  };
  for (const ResizedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const host::Layout l = host::fit_picture(c.area_w, c.area_h, c.picture_w, c.picture_h, 0);
    EXPECT_EQ(l.scale, c.scale);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.width, c.picture_w * c.scale);
    EXPECT_EQ(l.height, c.picture_h * c.scale);
  }
}

struct PointCase {
  const char* what;
  int area_w, area_h;
  int wx, wy, x, y;
};

TEST(ResizedWindowTest, PositionsOverPictureAndBordersMapToScreenPixels) {
  const PointCase cases[] = {
      // 1400x1000: scale 2 at (60, 20), the picture to (1339, 979).
      {"first pixel", 1400, 1000, 60, 20, 0, 0},
      {"its second half", 1400, 1000, 61, 21, 0, 0},
      {"next pixel", 1400, 1000, 62, 22, 1, 1},
      {"last pixel", 1400, 1000, 1339, 979, 639, 479},
      {"middle", 1400, 1000, 700, 500, 320, 240},
      {"left border", 1400, 1000, 0, 500, 0, 240},
      {"top border", 1400, 1000, 700, 19, 320, 0},
      {"right border", 1400, 1000, 1340, 500, 639, 240},
      {"bottom right corner", 1400, 1000, 1399, 999, 639, 479},
      // 600x400: the picture cut by 20 and 40 on each side.
      {"cut window's top left", 600, 400, 0, 0, 20, 40},
      {"cut window's bottom right", 600, 400, 599, 399, 619, 439},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    const host::Layout l = host::fit_picture(c.area_w, c.area_h, 640, 480, 0);
    const host::ScreenPoint s = host::to_screen(l, c.wx, c.wy, 640, 480);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
  }
  // Where the host puts the pointer for a pixel maps back to that pixel.
  for (auto [w, h] : {std::pair{1400, 1000}, std::pair{1399, 999}, std::pair{2000, 1440}}) {
    const host::Layout l = host::fit_picture(w, h, 640, 480, 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 478}, std::pair{639, 479}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " pixel " << x << "," << y);
      const host::ScreenPoint a = host::to_area(l, x, y);
      const host::ScreenPoint back = host::to_screen(l, a.x, a.y, 640, 480);
      EXPECT_EQ(back.x, x);
      EXPECT_EQ(back.y, y);
    }
  }
}

constexpr int kTextW = 640, kTextH = 400, kGraphicsW = 640, kGraphicsH = 480;

TEST(WindowSizingTest, FollowsTheModeUntilTheUserSizesTheWindow) {
  base::WindowSizing s(2, kTextW, kTextH, false);
  EXPECT_EQ(s.initial(), (WindowSize{1280, 800}));
  s.window_sized(1280, 800);  // the window system's report of the first size
  EXPECT_EQ(s.picture_changed(kTextW, kTextH), std::nullopt) << "same mode";
  EXPECT_EQ(s.picture_changed(kGraphicsW, kGraphicsH), (WindowSize{1280, 960}));
  // Reports of the old size still in the queue, then of the new one.
  s.window_sized(1280, 800);
  s.window_sized(1280, 960);
  EXPECT_FALSE(s.user_sized());
  EXPECT_EQ(s.picture_changed(kTextW, kTextH), (WindowSize{1280, 800}));

  s.window_sized(1400, 1000);  // the user's
  EXPECT_TRUE(s.user_sized());
  EXPECT_EQ(s.picture_changed(kGraphicsW, kGraphicsH), std::nullopt);
  s.window_sized(1280, 960);  // even back to a size of the scale, the user's stays
  EXPECT_EQ(s.picture_changed(kTextW, kTextH), std::nullopt);
}

TEST(WindowSizingTest, FullScreenLeavesTheWindowedSizeAlone) {
  base::WindowSizing s(1, kTextW, kTextH, false);
  EXPECT_EQ(s.toggle_fullscreen(), std::nullopt);
  EXPECT_TRUE(s.fullscreen());
  s.window_sized(1920, 1080);  // the display's size is not the user's
  EXPECT_EQ(s.picture_changed(kGraphicsW, kGraphicsH), std::nullopt) << "keeps the display's";
  // Leaving it: the window the new mode's size at the scale, though the
  // window system restores the old one; a late report of the display's
  // size is not the user's either.
  EXPECT_EQ(s.toggle_fullscreen(), (WindowSize{640, 480}));
  EXPECT_FALSE(s.fullscreen());
  s.window_sized(1920, 1080);
  s.window_sized(640, 400);
  s.window_sized(640, 480);
  EXPECT_FALSE(s.user_sized());

  s.window_sized(1000, 700);
  s.window_sized(640, 480);  // the user's too, once the user has sized it
  EXPECT_TRUE(s.user_sized());
  EXPECT_EQ(s.toggle_fullscreen(), std::nullopt);
  s.window_sized(1920, 1080);
  EXPECT_EQ(s.toggle_fullscreen(), (WindowSize{640, 480})) << "the user's last size";
}

TEST(WindowSizingTest, StartingInFullScreenKeepsAWindowedSizeForLater) {
  base::WindowSizing s(3, kTextW, kTextH, true);
  EXPECT_TRUE(s.fullscreen());
  EXPECT_EQ(s.initial(), (WindowSize{1920, 1200}));
  s.window_sized(2560, 1440);
  EXPECT_EQ(s.picture_changed(kGraphicsW, kGraphicsH), std::nullopt);
  EXPECT_EQ(s.toggle_fullscreen(), (WindowSize{1920, 1440}));
  // No scale given (0) or a bad one: at least 1.
  EXPECT_EQ(base::WindowSizing(0, kGraphicsW, kGraphicsH, false).initial(), (WindowSize{640, 480}));
}

}  // namespace
