// The seven-segment readout, read back off the screen the way a user sees it:
// which segments are lit, in which colour, at which cell.
#include "app/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/display/graphics.h"
#include "toolkit/toolkit_fixture.h"

namespace {

// The segments by where they sit in a cell, with the pixel in the middle of
// each, in units of the scale from the cell's origin.
enum Face {
  kUpperLeft = 1 << 0,
  kLowerLeft = 1 << 1,
  kBottom = 1 << 2,
  kLowerRight = 1 << 3,
  kUpperRight = 1 << 4,
  kTop = 1 << 5,
  kMiddle = 1 << 6,
};
struct Middle {
  Face face;
  int x, y;
};
constexpr Middle kMiddles[] = {
    {kUpperLeft, 0, 6},   {kLowerLeft, 0, 18}, {kBottom, 8, 24}, {kLowerRight, 14, 18},
    {kUpperRight, 14, 6}, {kTop, 8, 0},        {kMiddle, 8, 12},
};

// The digits as anyone reads a seven-segment readout.
char digit_of(int faces) {
  constexpr int kAll =
      kUpperLeft | kLowerLeft | kBottom | kLowerRight | kUpperRight | kTop | kMiddle;
  const std::pair<int, char> kDigits[] = {
      {kAll & ~kMiddle, '0'},
      {kUpperRight | kLowerRight, '1'},
      {kTop | kUpperRight | kMiddle | kLowerLeft | kBottom, '2'},
      {kTop | kUpperRight | kMiddle | kLowerRight | kBottom, '3'},
      {kUpperLeft | kUpperRight | kMiddle | kLowerRight, '4'},
      {kTop | kUpperLeft | kMiddle | kLowerRight | kBottom, '5'},
      {kAll & ~kUpperRight, '6'},
      {kTop | kUpperRight | kLowerRight, '7'},
      {kAll, '8'},
      {kAll & ~kLowerLeft, '9'},
  };
  if (faces == 0) return ' ';
  for (auto [f, c] : kDigits)
    if (f == faces) return c;
  return '?';
}

class DisplayTest : public test::Toolkit {
 protected:
  DisplayTest() {
    // A display frame's drawing area, clipped, as the callers set it.
    pc::setviewport(20, 40, 619, 459, 1);
    app::meer = 0;
    app::twd = 0;
  }

  // Viewport coordinates.
  int at(int x, int y) {
    pc::viewporttype v;
    pc::getviewsettings(&v);
    return pixel(v.left + x, v.top + y);
  }

  // The faces lit in `colour` by stroke pass k of the cell at (x, y); -1 when
  // a probe shows anything but `colour` or black.
  int faces(int x, int y, int z, int k, int colour) {
    int lit = 0;
    for (const Middle& m : kMiddles) {
      const int p = at(x + m.x * z + k, y + m.y * z + k);
      if (p == colour)
        lit |= m.face;
      else if (p != 0)
        return -1;
    }
    return lit;
  }

  // A point: a dash on the baseline in every pass, nothing above it.
  bool point_at(int x, int y, int z, int colour) {
    for (int k = 0; k <= z; ++k)
      if (at(x + k, y + 24 * z + k) != colour || at(x + 2 * z + k, y + 24 * z + k) != colour ||
          at(x + k, y + 18 * z + k) != 0)
        return false;
    return at(x - 1, y + 24 * z - 1) == 0 && at(x + 2 * z + z + 1, y + 24 * z + z + 1) == 0;
  }

  // The text of the line whose top is at pY x z, as far as the viewport
  // shows it; '?' for a cell that is no clean digit of z + 1 strokes, each
  // one pixel right of and below the last, in `colour`.
  std::string read(int pY, int z, int colour) {
    pc::viewporttype v;
    pc::getviewsettings(&v);
    const int width = v.right - v.left + 1, height = v.bottom - v.top + 1;
    const int y = pY * z + 1;
    std::string text;
    for (int x = 11; x + 15 * z + 1 < width && y + 25 * z + 1 < height;) {
      if (point_at(x, y, z, colour)) {
        text += '.';
        x += 5 * z;
        continue;
      }
      const int lit = faces(x, y, z, 0, colour);
      bool clean =
          lit >= 0 && faces(x, y, z, -1, colour) == 0 && faces(x, y, z, z + 1, colour) == 0;
      for (int k = 1; k <= z; ++k) clean = clean && faces(x, y, z, k, colour) == lit;
      text += clean ? digit_of(lit) : '?';
      x += 30 * z;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::vector<std::uint8_t> outside_viewport() {
    pc::viewporttype v;
    pc::getviewsettings(&v);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < pc::Screen::kHeight; ++y)
      for (int x = 0; x < pc::Screen::kWidth; ++x)
        if (x < v.left || x > v.right || y < v.top || y > v.bottom) out.push_back(pixel(x, y));
    return out;
  }
};

struct Shown {
  float value;
  int colour, scale;
  const char* text;
};
void PrintTo(const Shown& c, std::ostream* os) {
  *os << c.value << " in colour " << c.colour << " at scale " << c.scale;
}

class DisplayValues : public DisplayTest, public ::testing::WithParamInterface<Shown> {};

TEST_P(DisplayValues, ShowsOneDecimalInItsColourOnOneLine) {
  const Shown& c = GetParam();
  // Whatever the toolkit drew last must not leak into the digits.
  pc::setlinestyle(pc::DASHED_LINE, 0, pc::THICK_WIDTH);
  pc::setcolor(3);
  app::drawdis(c.value, 777.7f, c.colour, 0, c.scale);
  EXPECT_EQ(read(10, c.scale, c.colour), c.text);
  EXPECT_EQ(read(60, c.scale, c.colour), "");
  EXPECT_EQ(app::meer, static_cast<int>(std::strlen(c.text)));
  EXPECT_EQ(app::twd, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Display, DisplayValues,
    ::testing::Values(Shown{440.0f, 10, 1, "440.0"}, Shown{440.0f, 12, 2, "440.0"},
                      Shown{440.0f, 14, 3, "440.0"}, Shown{0.0f, 10, 1, "0.0"},
                      Shown{0.0f, 9, 3, "0.0"}, Shown{0.05f, 13, 1, "0.1"},
                      Shown{19999.96f, 12, 2, "20000.0"}, Shown{1234.5f, 1, 2, "1234.5"},
                      Shown{6789.0f, 9, 2, "6789.0"}, Shown{8765432.0f, 12, 2, "8765432.0"},
                      // The minus sign takes a cell but lights nothing.
                      Shown{-5.5f, 13, 2, " 5.5"}, Shown{-1234.5f, 10, 1, " 1234.5"}));

// Runs of lit columns, inclusive, on one viewport row.
struct Row {
  int y;
  std::vector<std::pair<int, int>> lit;
};

TEST_F(DisplayTest, EachStrokeIsDrawnScalePlusOneTimesAPixelRightAndDown) {
  struct Picture {
    float value;
    int scale, width;
    std::vector<Row> rows;
  };
  const Picture kPictures[] = {
      // The digits start at x 11 and 46 (the point's 41 plus 5); each stroke's
      // dark middle bar, drawn after its lit verticals, blacks out the
      // right-hand pixels it crosses.
      {0.0f,
       1,
       90,
       {
           {10, {}},
           {11, {{11, 25}, {46, 60}}},
           {12, {{11, 26}, {46, 61}}},
           {23, {{11, 12}, {26, 26}, {46, 47}, {61, 61}}},
           {24, {{11, 12}, {46, 47}}},
           {35, {{11, 26}, {41, 43}, {46, 61}}},
           {36, {{12, 26}, {42, 44}, {47, 61}}},
           {37, {}},
       }},
      // The bars start a scale's width right of the dark left verticals, and
      // a later stroke's dark vertical eats into an earlier stroke's bar.
      {3.0f,
       2,
       50,
       {
           {20, {}},
           {21, {{13, 39}}},
           {22, {{14, 40}}},
           {23, {{15, 41}}},
           {69, {{14, 41}}},
           {70, {{14, 41}}},
           {71, {{15, 41}}},
           {72, {}},
       }},
  };
  for (const Picture& pic : kPictures) {
    app::meer = 0;
    app::drawdis(pic.value, 0.0f, 10, 0, pic.scale);
    for (const Row& r : pic.rows) {
      SCOPED_TRACE(testing::Message() << pic.value << " at scale " << pic.scale << ", row " << r.y);
      std::vector<std::pair<int, int>> lit;
      for (int x = 0; x <= pic.width; ++x) {
        const int p = at(x, r.y);
        ASSERT_TRUE(p == 0 || p == 10) << x;
        if (p == 0) continue;
        if (!lit.empty() && lit.back().second == x - 1)
          lit.back().second = x;
        else
          lit.push_back({x, x});
      }
      EXPECT_EQ(lit, r.lit);
    }
  }
}

TEST_F(DisplayTest, ADarkSegmentWinsTheEndPixelItSharesWithALitOne) {
  enum Corner { kTopRight = 0, kMiddleRight = 12, kBottomRight = 24 };
  struct Case {
    float value;
    int scale;
    Corner corner;
    bool lit;
  };
  const Case kCases[] = {
      {1.0f, 1, kTopRight, false},    {1.0f, 2, kBottomRight, false},
      {1.0f, 3, kMiddleRight, false}, {7.0f, 1, kMiddleRight, false},
      {4.0f, 2, kBottomRight, false}, {2.0f, 1, kMiddleRight, false},
      {5.0f, 2, kMiddleRight, false}, {0.0f, 1, kTopRight, true},
      {8.0f, 2, kMiddleRight, true},  {3.0f, 3, kBottomRight, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.value << " at scale " << c.scale << " corner " << c.corner);
    app::meer = 0;
    app::drawdis(c.value, 0.0f, 14, 0, c.scale);
    const int y = 10 * c.scale + 1;
    for (int k = 0; k <= c.scale; ++k)
      EXPECT_EQ(at(11 + 14 * c.scale + k, y + c.corner * c.scale + k), c.lit ? 14 : 0) << k;
  }
}

struct Redraw {
  float before, after;
  int scale;
  bool clears;
  const char* text;
};
void PrintTo(const Redraw& c, std::ostream* os) {
  *os << c.before << " then " << c.after << " at scale " << c.scale;
}

class DisplayRedraws : public DisplayTest, public ::testing::WithParamInterface<Redraw> {};

TEST_P(DisplayRedraws, OverwritesInPlaceAndClearsOnlyForANewLength) {
  const Redraw& c = GetParam();
  app::drawdis(c.before, 0.0f, 10, 0, c.scale);
  // A pixel no stroke touches tells whether the viewport was cleared.
  pc::putpixel(3, 3, 5);
  app::drawdis(c.after, 0.0f, 12, 0, c.scale);
  EXPECT_EQ(at(3, 3), c.clears ? 0 : 5);
  EXPECT_EQ(read(10, c.scale, 12), c.text);
  pc::putpixel(3, 3, 0);
  const std::vector<std::uint8_t> redrawn = screen();
  pc::clearviewport();
  app::meer = 0;
  app::drawdis(c.after, 0.0f, 12, 0, c.scale);
  EXPECT_TRUE(screen() == redrawn) << "traces of " << c.before << " left";
}

INSTANTIATE_TEST_SUITE_P(Display, DisplayRedraws,
                         ::testing::Values(Redraw{999.9f, 1000.0f, 2, true, "1000.0"},
                                           Redraw{1000.0f, 1000.5f, 2, false, "1000.5"},
                                           Redraw{8888.8f, 1111.1f, 1, false, "1111.1"},
                                           Redraw{1111.1f, 8888.8f, 3, false, "8888.8"},
                                           Redraw{20.5f, 3.5f, 2, true, "3.5"},
                                           Redraw{5.0f, -5.0f, 1, true, " 5.0"},
                                           Redraw{-7.5f, 27.5f, 2, false, "27.5"}));

TEST_F(DisplayTest, TheSecondLineNeverClearsAndTheNextFirstLineDoes) {
  struct Step {
    float fr1, fr2;
    int kleur1, kleur2;
    const char *line1, *line2;
    bool kept;  // the viewport was not cleared
    int meer;
  };
  const Step kSteps[] = {
      {12.5f, 1000.5f, 1, 9, "12.5", "1000.5", false, 6},
      // The first line's 4 characters differ from the 6 the second line left.
      {12.5f, 1000.5f, 1, 9, "12.5", "1000.5", false, 6},
      // One line: the second value is not drawn, and the old second line goes
      // with the clearing.
      {440.0f, 123.4f, 10, 0, "440.0", "", false, 5},
      {441.0f, 999.9f, 10, 0, "441.0", "", true, 5},
      {12.5f, 34.5f, 1, 9, "12.5", "34.5", false, 4},
      {56.5f, 78.5f, 1, 9, "56.5", "78.5", true, 4},
      // Same length as before: nothing clears the second line away.
      {90.5f, 11.5f, 10, 0, "90.5", "78.5", true, 4},
  };
  int step = 0;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(step++);
    pc::putpixel(3, 3, 5);
    app::drawdis(s.fr1, s.fr2, s.kleur1, s.kleur2, 2);
    EXPECT_EQ(at(3, 3), s.kept ? 5 : 0);
    EXPECT_EQ(read(10, 2, s.kleur1), s.line1);
    EXPECT_EQ(read(60, 2, s.kleur2 ? s.kleur2 : 9), s.line2);
    EXPECT_EQ(app::meer, s.meer);
    EXPECT_EQ(app::twd, 0);
  }
}

TEST_F(DisplayTest, AValuePastNineCharactersShowsItsFirstNine) {
  struct Case {
    float value;
    const char* text;
  };
  const Case kCases[] = {
      {1234567.0f, "1234567.0"},      {12345678.0f, "12345678."},
      {123456789012.0f, "123456790"},  // 123456790528 as a float
      {1e30f, "100000001"},           {-123456789.0f, " 12345679"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    app::meer = 0;
    app::drawdis(c.value, 0.0f, 10, 0, 2);
    EXPECT_EQ(read(10, 2, 10), c.text);
    EXPECT_EQ(app::buffer[9], '\0');
    EXPECT_EQ(app::meer, 9);
  }
}

TEST_F(DisplayTest, NothingIsDrawnOutsideTheViewport) {
  struct Case {
    int left, top, right, bottom;
    float fr1, fr2;
    int kleur2, scale;
  };
  const Case kCases[] = {
      {100, 100, 399, 199, 1e30f, 1e30f, 12, 3},
      {200, 300, 299, 339, 123456789012.0f, 0.0f, 0, 2},
      {500, 400, 639, 479, 8888888.8f, 8888888.8f, 14, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.left);
    std::uint8_t* p = machine.screen().pixels();
    for (int i = 0; i < pc::Screen::kWidth * pc::Screen::kHeight; ++i)
      p[i] = static_cast<std::uint8_t>(1 + i % 7);
    pc::setviewport(c.left, c.top, c.right, c.bottom, 1);
    app::meer = 0;
    const std::vector<std::uint8_t> before = outside_viewport();
    app::drawdis(c.fr1, c.fr2, 10, c.kleur2, c.scale);
    EXPECT_TRUE(outside_viewport() == before);
    EXPECT_GT(count(10, c.left, c.top, c.right, c.bottom), 0);
  }
}

}  // namespace
