// The graph printout of screens painted for the case, with the graph
// window in front at its place: the graph itself always holds bright axes
// and labels, so only a painted screen shows which colours print, exactly
// which screen pixels the printout reads, and a page with nothing on it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "app/printout.h"
#include "pc/display/graphics.h"
#include "shell_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kLines = 74, kMargin = 65, kRows = 335;
const Bytes kStart = {0x1B, 0x40, 0x0D, 0x1B, 0x33, 0x16, 0x1B, 0x55, 0x01, 0x0A,
                      0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A};
const Bytes kEnd = {0x1B, 0x40, 0x0C};

pc::MachineConfig printing_to(const std::string& path) {
  pc::MachineConfig c;
  c.lpt[0] = path;
  return c;
}

// The 335 column bytes of each print line, top needle in bit 7.
using Columns = std::vector<Bytes>;

Bytes stream_of(const Columns& lines) {
  Bytes b = kStart;
  for (const Bytes& columns : lines) {
    b.insert(b.end(), {0x1B, 0x4B, 0x90, 0x01});
    b.insert(b.end(), kMargin, 0x00);
    b.insert(b.end(), columns.begin(), columns.end());
    b.insert(b.end(), {0x0D, 0x0A});
  }
  b.insert(b.end(), kEnd.begin(), kEnd.end());
  return b;
}

Columns blank_page() {
  return Columns(kLines, Bytes(kRows, 0x00));
}

class Printout : public test::Shell {
 protected:
  Printout()
      : Shell(printing_to(probe::temp_path("printout.bin"))),
        path_(probe::temp_path("printout.bin")) {
    toolkit::open_window(app::frame8);
  }
  ~Printout() override { std::remove(path_.c_str()); }

  // The whole screen in colours `colour(x, y)`.
  template <typename F>
  static void paint(F colour) {
    pc::setviewport(0, 0, 639, 479, 1);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pc::putpixel(x, y, colour(x, y));
  }

  // What the printer got since the last call.
  Bytes printed() {
    std::ifstream in(path_, std::ios::binary);
    Bytes all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bytes fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

  std::string path_;
  std::size_t seen_ = 0;
};

TEST_F(Printout, OnlyTheBrightColoursPrintAsDots) {
  const std::set<int> printing = {4, 9, 10, 11, 12, 13, 14, 15};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    paint([colour](int, int) { return colour; });
    app::print();
    const std::uint8_t dots = printing.count(colour) ? 0xFF : 0x00;
    EXPECT_EQ(printed(), stream_of(Columns(kLines, Bytes(kRows, dots))));
  }
}

TEST_F(Printout, ScreenOfDarkColoursPrintsBlankGraphics) {
  const int dark[] = {0, 1, 2, 3, 5, 6, 7, 8};
  paint([&dark](int x, int y) { return dark[(x + 3 * y) % 8]; });
  app::print();
  EXPECT_EQ(printed(), stream_of(blank_page()));
}

// The reads run from screen column 609 down to 18 and over rows 0 to 334,
// the title bar included: each line eight columns, the leftmost of them on
// the bottom needle.
TEST_F(Printout, ReadsColumns609To18AndRows0To334) {
  struct Dot {
    int x, y;
  };
  const Dot inside[] = {{609, 0}, {602, 0}, {18, 334}, {601, 200}, {605, 17}};
  const Dot outside[] = {{610, 0}, {17, 100}, {300, 335}, {639, 479}, {0, 0}};
  paint([](int, int) { return 0; });
  for (const Dot& d : inside) pc::putpixel(d.x, d.y, 15);
  for (const Dot& d : outside) pc::putpixel(d.x, d.y, 15);
  app::print();
  Columns want = blank_page();
  want[0][0] = 0x80 | 0x01;  // 609 and 602 on line 0, row 0
  want[73][334] = 0x01;      // 18: line 73's bottom needle
  want[1][200] = 0x80;       // 601: line 1's top needle
  want[0][17] = 0x08;        // 605: line 0's fifth needle
  EXPECT_EQ(printed(), stream_of(want));
}

TEST_F(Printout, ViewportIsGivenBackAsItWas) {
  pc::setviewport(18, 23, 633, 329, 1);
  app::print();
  pc::viewporttype after;
  pc::getviewsettings(&after);
  EXPECT_EQ(after.left, 18);
  EXPECT_EQ(after.top, 23);
  EXPECT_EQ(after.right, 633);
  EXPECT_EQ(after.bottom, 329);
  EXPECT_EQ(after.clip, 1);
  EXPECT_EQ(printed().size(), stream_of(blank_page()).size());
}

}  // namespace
