// Turns a Hershey font in James Hurt's format (.jhf, one glyph per record,
// printable ASCII from the space on) into the stroked-font table of the
// graphics library: hershey2cpp FONT.jhf OUT.cpp
//
// Acknowledgements asked for by the Hershey font data:
// - The Hershey Fonts were originally created by Dr. A. V. Hershey while
//   working at the U. S. National Bureau of Standards.
// - The format of the Font data in this distribution was originally created
//   by James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica,
//   MA 01821 (mit-eddie!ci-dandelion!hurt).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 32, kLast = 126;
constexpr int kPenUp = -128;

struct Point {
  int x = 0, y = 0;
};

struct Glyph {
  int left = 0, right = 0;
  std::vector<Point> points;  // x = kPenUp lifts the pen
};

// A record: 5 columns of glyph number, 3 of vertex count (the bounds pair
// included), then the pairs, each coordinate a character offset from 'R'.
// Long records may be wrapped, so line ends are dropped first.
bool parse(const std::string& text, std::vector<Glyph>& glyphs) {
  std::string s;
  std::copy_if(text.begin(), text.end(), std::back_inserter(s),
               [](char c) { return c != '\n' && c != '\r'; });
  std::size_t i = 0;
  while (i + 8 <= s.size()) {
    const int count = std::stoi(s.substr(i + 5, 3));
    i += 8;
    if (count < 1 || i + 2 * std::size_t(count) > s.size()) return false;
    Glyph g;
    g.left = s[i] - 'R';
    g.right = s[i + 1] - 'R';
    for (int v = 1; v < count; ++v) {
      const char a = s[i + 2 * v], b = s[i + 2 * v + 1];
      if (a == ' ' && b == 'R')
        g.points.push_back({kPenUp, 0});
      else
        g.points.push_back({a - 'R', b - 'R'});
    }
    i += 2 * std::size_t(count);
    glyphs.push_back(std::move(g));
  }
  return i == s.size();
}

// The digits on a grid of 4 design units, one pixel at size 4, where the
// program writes all its stroked text. Hershey's curves come out of that
// reduction as 4 x 6 pixels in which the 6 closes at the top into an 8 and
// the 0 and the 3 run into it too; drawn on the grid, each digit keeps the
// pixels that tell it apart. A point is its column (0-3, x 4 to 16 of the
// 20-unit advance) and row (0-5, y 0 to 20 down from the capitals' top);
// '|' lifts the pen.
const char* const kDigits[10] = {
    "10 20 31 34 25 15 04 01 10",                 // 0
    "11 20 25",                                   // 1
    "01 10 20 31 32 05 35",                       // 2
    "00 20 31 22 12 | 22 33 34 25 05",            // 3
    "25 20 02 03 33",                             // 4
    "30 00 02 22 33 34 25 05",                    // 5
    "30 20 11 02 04 15 25 34 23 03",              // 6
    "00 30 31 22 23 14 15",                       // 7
    "22 12 01 10 20 31 22 33 34 25 15 04 03 12",  // 8
    "05 15 24 33 31 20 10 01 12 32",              // 9
};

// Replaces the digits by those of kDigits, in the font's coordinates (the
// capitals' top at `top`), keeping their bounds.
void grid_digits(std::vector<Glyph>& glyphs, int top) {
  for (int d = 0; d < 10; ++d) {
    Glyph& g = glyphs['0' + d - kFirst];
    g.points.clear();
    std::istringstream in(kDigits[d]);
    std::string point;
    while (in >> point) {
      if (point == "|")
        g.points.push_back({kPenUp, 0});
      else
        g.points.push_back({g.left + 4 + 4 * (point[0] - '0'), top + 4 * (point[1] - '0')});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hershey2cpp FONT.jhf OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<Glyph> glyphs;
  if (!parse(text, glyphs) || glyphs.size() < std::size_t(kLast - kFirst + 1)) {
    std::fprintf(stderr, "hershey2cpp: %s is not a Hershey font of printable ASCII\n", argv[1]);
    return 1;
  }
  // The capital H gives the top of the capitals and the baseline.
  const Glyph& h = glyphs['H' - kFirst];
  int top = 1000, base = -1000;
  for (const Point& p : h.points)
    if (p.x != kPenUp) top = std::min(top, p.y), base = std::max(base, p.y);
  grid_digits(glyphs, top);

  std::FILE* f = std::fopen(argv[2], "w");
  if (!f) return 1;
  std::fprintf(f,
               "// Generated from the Hershey font %s by hershey2cpp.\n"
               "// The Hershey Fonts were originally created by Dr. A. V. Hershey while\n"
               "// working at the U. S. National Bureau of Standards. The format of the\n"
               "// Font data in this distribution was originally created by James Hurt,\n"
               "// Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.\n"
               "#include \"base/fonts.h\"\n\nnamespace base::fonts {\n\n",
               argv[1]);
  std::fprintf(f, "static_assert(kStrokeCapHeight == %d);\n\n", base - top);
  std::fprintf(f, "const StrokeGlyph kStrokeGlyphs[%d] = {\n", kLast - kFirst + 1);
  int first = 0;
  for (int c = kFirst; c <= kLast; ++c) {
    const Glyph& g = glyphs[c - kFirst];
    std::fprintf(f, "    {%d, %d, %zu},  // '%c'\n", g.right - g.left, first, g.points.size(), c);
    first += int(g.points.size());
  }
  std::fprintf(f, "};\n\nconst StrokePoint kStrokePoints[%d] = {\n", first);
  for (int c = kFirst; c <= kLast; ++c) {
    const Glyph& g = glyphs[c - kFirst];
    if (g.points.empty()) continue;
    std::fprintf(f, "    ");
    for (const Point& p : g.points) {
      if (p.x == kPenUp)
        std::fprintf(f, "{kPenUp, 0}, ");
      else
        std::fprintf(f, "{%d, %d}, ", p.x - g.left, p.y - top);
    }
    std::fprintf(f, " // '%c'\n", c);
  }
  std::fprintf(f, "};\n\n}  // namespace base::fonts\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
