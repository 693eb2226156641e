// Lines: styles, the write mode, the current position, rectangles and
// polylines.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "pc/display/graphics_device.h"

namespace pc {

namespace {

constexpr unsigned kLinePatterns[] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

// Floor of a / b for b > 0.
int floor_div(long a, long b) {
  return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

}  // namespace

void Graphics::set_line_style(int style, unsigned pattern, int thickness) {
  if (style < SOLID_LINE || style > USERBIT_LINE ||
      (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
    result_ = grError;
    return;
  }
  line_style_ = style;
  thickness_ = thickness;
  if (style == USERBIT_LINE) user_line_pattern_ = pattern & 0xFFFF;
  line_pattern_ = style == USERBIT_LINE ? user_line_pattern_ : kLinePatterns[style];
}

linesettingstype Graphics::line_settings() const {
  return {line_style_, line_pattern_, thickness_};
}

void Graphics::set_write_mode(int mode) {
  if (mode != COPY_PUT && mode != XOR_PUT) {
    result_ = grError;
    return;
  }
  write_mode_ = mode;
}

// Steps along the major axis from the first point; the minor coordinate is
// rounded (halves upwards) from the endpoint with the smaller major
// coordinate, so a line and its reverse cover the same pixels. Bit 15 of the
// pattern goes with the first point. Thick lines add a pixel on each side
// across the major axis. Only the steps inside the clip rectangle's span of
// the major axis are walked, so far-off coordinates cost nothing.
void Graphics::draw_line(int x1, int y1, int x2, int y2, int colour, unsigned pattern,
                         int thickness, bool use_mode) {
  const long dx = long(x2) - x1, dy = long(y2) - y1;
  const bool x_major = std::labs(dx) >= std::labs(dy);
  const long steps = x_major ? std::labs(dx) : std::labs(dy);
  // Canonical direction: major coordinate increasing.
  long ax = x1, ay = y1, bx = x2, by = y2;
  if ((x_major && dx < 0) || (!x_major && dy < 0)) ax = x2, ay = y2, bx = x1, by = y1;
  const long major_len = x_major ? bx - ax : by - ay;
  const long minor_len = x_major ? by - ay : bx - ax;
  const int step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const long start = x_major ? x1 : y1;
  const long low = x_major ? clip_.left : clip_.top, high = x_major ? clip_.right : clip_.bottom;
  const long k_first = std::max(0L, step > 0 ? low - start : start - high);
  const long k_last = std::min(steps, step > 0 ? high - start : start - low);
  for (long k = k_first; k <= k_last; ++k) {
    if (((pattern >> (15 - (k & 15))) & 1) == 0) continue;
    const long major = start + k * step;
    const long offset = x_major ? major - ax : major - ay;
    const long minor =
        major_len == 0
            ? (x_major ? ay : ax)
            : (x_major ? ay : ax) + floor_div(2 * offset * minor_len + major_len, 2 * major_len);
    const int px = static_cast<int>(x_major ? major : minor);
    const int py = static_cast<int>(x_major ? minor : major);
    plot(px, py, colour, use_mode);
    if (thickness != THICK_WIDTH) continue;
    if (x_major)
      plot(px, py - 1, colour, use_mode), plot(px, py + 1, colour, use_mode);
    else
      plot(px - 1, py, colour, use_mode), plot(px + 1, py, colour, use_mode);
  }
}

void Graphics::line(int x1, int y1, int x2, int y2) {
  draw_outline(vp_left_ + x1, vp_top_ + y1, vp_left_ + x2, vp_top_ + y2);
  screen_.touch();
}

void Graphics::line_to(int x, int y) {
  line(cp_x_, cp_y_, x, y);
  cp_x_ = x;
  cp_y_ = y;
}

void Graphics::line_rel(int dx, int dy) {
  line_to(cp_x_ + dx, cp_y_ + dy);
}

void Graphics::outline_rect(int left, int top, int right, int bottom, bool use_mode) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int l = vp_left_ + left, t = vp_top_ + top, r = vp_left_ + right, b = vp_top_ + bottom;
  auto side = [&](int xa, int ya, int xb, int yb) {
    draw_line(xa, ya, xb, yb, colour_, line_pattern_, thickness_, use_mode);
  };
  if (l == r || t == b) {
    side(l, t, r, b);
    return;
  }
  // Four sides that share no pixel, so that an exclusive-or outline keeps
  // its corners.
  side(l, t, r, t);
  side(r, t + 1, r, b);
  side(r - 1, b, l, b);
  if (b - 1 >= t + 1) side(l, b - 1, l, t + 1);
}

void Graphics::rectangle(int left, int top, int right, int bottom) {
  outline_rect(left, top, right, bottom, true);
  screen_.touch();
}

void Graphics::draw_poly(int n, const int* points) {
  if (n < 1 || points == nullptr) {
    result_ = grError;
    return;
  }
  if (n == 1)
    draw_outline(vp_left_ + points[0], vp_top_ + points[1], vp_left_ + points[0],
                 vp_top_ + points[1]);
  for (int i = 0; i + 1 < n; ++i)
    draw_outline(vp_left_ + points[2 * i], vp_top_ + points[2 * i + 1],
                 vp_left_ + points[2 * i + 2], vp_top_ + points[2 * i + 3]);
  screen_.touch();
}

}  // namespace pc
