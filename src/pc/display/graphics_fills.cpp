// Fills: styles and patterns, bars, 3-D bars, polygons and flood fill.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/display/graphics_device.h"

namespace pc {

namespace {

// One byte per row from the top, bit 7 leftmost; set bits take the fill
// colour, clear bits colour 0.
constexpr std::uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slash
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // slash
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // backslash
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslash
    {0x22, 0x22, 0xFF, 0x22, 0x22, 0x22, 0xFF, 0x22},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // heavy cross-hatch
    {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44},  // interleave
    {0x10, 0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00},  // wide dot
    {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},  // close dot
};

}  // namespace

void Graphics::set_fill_style(int pattern, int colour) {
  if (pattern < EMPTY_FILL || pattern > USER_FILL) {
    result_ = grError;
    return;
  }
  fill_style_ = pattern;
  fill_colour_ = colour & 15;
}

void Graphics::set_fill_pattern(const std::uint8_t* pattern, int colour) {
  if (pattern == nullptr) {
    result_ = grError;
    return;
  }
  std::copy(pattern, pattern + 8, user_pattern_.begin());
  fill_style_ = USER_FILL;
  fill_colour_ = colour & 15;
}

fillsettingstype Graphics::fill_settings() const {
  return {fill_style_, fill_colour_};
}

const std::uint8_t* Graphics::fill_rows() const {
  return fill_style_ == USER_FILL ? user_pattern_.data() : kFillPatterns[fill_style_];
}

void Graphics::fill_span(int sy, int x1, int x2) {
  if (sy < clip_.top || sy > clip_.bottom) return;
  x1 = std::max(x1, clip_.left);
  x2 = std::min(x2, clip_.right);
  if (x1 > x2) return;
  std::uint8_t* row = screen_.pixels() + sy * Screen::kWidth;
  const std::uint8_t bits = fill_rows()[sy & 7];
  const auto colour = static_cast<std::uint8_t>(fill_colour_);
  if (bits == 0xFF || bits == 0x00) {
    std::memset(row + x1, bits ? colour : 0, x2 - x1 + 1);
    return;
  }
  // The pattern is aligned to the screen: eight pixels repeat from x = 0.
  std::uint8_t eight[8];
  for (int i = 0; i < 8; ++i) eight[i] = (bits & (0x80 >> i)) ? colour : 0;
  int x = x1;
  for (; x <= x2 && (x & 7) != 0; ++x) row[x] = eight[x & 7];
  for (; x + 7 <= x2; x += 8) std::memcpy(row + x, eight, 8);
  for (; x <= x2; ++x) row[x] = eight[x & 7];
}

void Graphics::fill_rect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const long first = std::max<long>(long(vp_top_) + top, clip_.top);
  const long last = std::min<long>(long(vp_top_) + bottom, clip_.bottom);
  const int x1 = static_cast<int>(std::clamp<long>(long(vp_left_) + left, -1, Screen::kWidth));
  const int x2 = static_cast<int>(std::clamp<long>(long(vp_left_) + right, -1, Screen::kWidth));
  for (long y = first; y <= last; ++y) fill_span(static_cast<int>(y), x1, x2);
}

void Graphics::bar(int left, int top, int right, int bottom) {
  fill_rect(left, top, right, bottom);
  screen_.touch();
}

// The front is a bar with its outline; a positive depth adds the right side
// going up and to the right, and the top when asked for.
void Graphics::bar3d(int left, int top, int right, int bottom, int depth, bool top_flag) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  fill_rect(left, top, right, bottom);
  outline_rect(left, top, right, bottom, false);
  if (depth > 0) {
    auto edge = [&](int xa, int ya, int xb, int yb) {
      draw_line(vp_left_ + xa, vp_top_ + ya, vp_left_ + xb, vp_top_ + yb, colour_, line_pattern_,
                thickness_, false);
    };
    edge(right, bottom, right + depth, bottom - depth);
    edge(right + depth, bottom - depth, right + depth, top - depth);
    if (top_flag) {
      edge(right, top, right + depth, top - depth);
      edge(right + depth, top - depth, left + depth, top - depth);
      edge(left + depth, top - depth, left, top);
    }
  }
  screen_.touch();
}

// Even-odd scan conversion at pixel centres (edges include their upper end
// and exclude their lower one), then the closed outline on top.
void Graphics::fill_poly(int n, const int* points) {
  if (n < 2 || points == nullptr) {
    result_ = grError;
    return;
  }
  int ymin = points[1], ymax = points[1];
  for (int i = 1; i < n; ++i)
    ymin = std::min(ymin, points[2 * i + 1]), ymax = std::max(ymax, points[2 * i + 1]);
  ymin = std::max(ymin, clip_.top - vp_top_);
  ymax = std::min(ymax, clip_.bottom - vp_top_);
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    xs.clear();
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const int xa = points[2 * i], ya = points[2 * i + 1], xb = points[2 * j],
                yb = points[2 * j + 1];
      if (ya == yb) continue;
      if (y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
      xs.push_back(xa + double(y - ya) * (xb - xa) / (yb - ya));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int from = static_cast<int>(std::ceil(xs[k])),
                to = static_cast<int>(std::floor(xs[k + 1]));
      if (from <= to) fill_span(vp_top_ + y, vp_left_ + from, vp_left_ + to);
    }
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    if (j == 0 && points[0] == points[2 * i] && points[1] == points[2 * i + 1]) break;
    draw_line(vp_left_ + points[2 * i], vp_top_ + points[2 * i + 1], vp_left_ + points[2 * j],
              vp_top_ + points[2 * j + 1], colour_, line_pattern_, thickness_, false);
  }
  screen_.touch();
}

// The region is every pixel reachable from the seed through its four
// neighbours without crossing the border colour or the clip rectangle. A
// visited map, not the colours, tells what is done, so fills whose pattern
// holds the border colour or leaves pixels as they were still end.
void Graphics::flood_fill(int x, int y, int border) {
  const int sx = vp_left_ + x, sy = vp_top_ + y;
  const Rect c = clip_;
  if (sx < c.left || sx > c.right || sy < c.top || sy > c.bottom) return;
  border &= 15;
  const std::uint8_t* pixels = screen_.pixels();
  const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
  std::vector<std::uint8_t> visited(static_cast<std::size_t>(w) * h, 0);
  auto open = [&](int px, int py) {
    return !visited[(py - c.top) * w + (px - c.left)] && pixels[py * Screen::kWidth + px] != border;
  };
  if (!open(sx, sy)) return;
  std::vector<std::pair<int, int>> seeds{{sx, sy}};
  while (!seeds.empty()) {
    auto [px, py] = seeds.back();
    seeds.pop_back();
    if (!open(px, py)) continue;
    int l = px, r = px;
    while (l > c.left && open(l - 1, py)) --l;
    while (r < c.right && open(r + 1, py)) ++r;
    std::fill_n(visited.begin() + (py - c.top) * w + (l - c.left), r - l + 1, 1);
    fill_span(py, l, r);
    for (int ny : {py - 1, py + 1}) {
      if (ny < c.top || ny > c.bottom) continue;
      bool in_run = false;
      for (int nx = l; nx <= r; ++nx) {
        const bool o = open(nx, ny);
        if (o && !in_run) seeds.emplace_back(nx, ny);
        in_run = o;
      }
    }
  }
  screen_.touch();
}

}  // namespace pc
