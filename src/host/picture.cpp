/*
 * Places a picture in a window area at a whole scale, converts positions both ways and turns the
 * indexed frame into ARGB. The Layout from fit_picture is what to_screen and to_area work with;
 * render_argb stays in unscaled frame pixels and does not need it.
 */
#include "host/picture.h"

#include <algorithm>

#include "base/indexed_picture.h"

namespace host {

const char* const kPointerShape[kPointerHeight] = {
    "X          ",  //
    "XX         ",  //
    "X.X        ",  //
    "X..X       ",  //
    "X...X      ",  //
    "X....X     ",  //
    "X.....X    ",  //
    "X......X   ",  //
    "X.......X  ",  //
    "X........X ",  //
    "X.....XXXXX",  //
    "X..X..X    ",  //
    "X.X X..X   ",  //
    "XX  X..X   ",  //
    "X    X..X  ",  //
    "     X..X  ",  //
    "      X..X ",  //
    "      X..X ",  //
    "       XX  ",  //
};

int largest_scale(int area_w, int area_h, int picture_w, int picture_h) {
  if (picture_w <= 0 || picture_h <= 0) return 1;
  // The tighter axis decides: 320 x 200 in 1000 x 500 gives min(3, 2) = 2.
  return std::max(1, std::min(area_w / picture_w, area_h / picture_h));
}

Layout fit_picture(int area_w, int area_h, int picture_w, int picture_h, int wanted_scale) {
  Layout l;
  const int fits = largest_scale(area_w, area_h, picture_w, picture_h);
  l.scale = wanted_scale > 0 ? std::min(wanted_scale, fits) : fits;
  l.width = picture_w * l.scale;
  l.height = picture_h * l.scale;
  // Negative when the area is smaller than the picture at scale 1, which crops both sides alike:
  // 300 - 320 gives -10.
  l.x = (area_w - l.width) / 2;
  l.y = (area_h - l.height) / 2;
  return l;
}

ScreenPoint to_screen(const Layout& layout, int area_x, int area_y, int range_w, int range_h) {
  auto axis = [&](int v, int offset, int last) {
    const int d = v - offset;
    // Positions left of or above the picture floor to -1 and clamp to 0.
    const int pixel = d >= 0 ? d / layout.scale : -1;
    return std::clamp(pixel, 0, last);
  };
  return {axis(area_x, layout.x, range_w - 1), axis(area_y, layout.y, range_h - 1)};
}

ScreenPoint to_area(const Layout& layout, int x, int y) {
  // Half a scale step lands inside the pixel, so to_screen finds it again: x 10, scale 3, offset
  // 20 gives 51, and (51 - 20) / 3 is 10.
  return {layout.x + x * layout.scale + layout.scale / 2,
          layout.y + y * layout.scale + layout.scale / 2};
}

void render_argb(const Presentation& p, std::vector<std::uint32_t>& argb) {
  // The frame must not be null here, though Presentation defaults to that.
  const base::IndexedPicture& f = *p.frame;
  std::uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    const base::Rgb& c = f.colours[i];
    lut[i] = 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
  }
  const std::size_t n = static_cast<std::size_t>(f.width) * f.height;
  argb.resize(n);
  for (std::size_t i = 0; i < n && i < f.indices.size(); ++i) argb[i] = lut[f.indices[i] & 15];
  if (!p.pointer_visible) return;
  for (int row = 0; row < kPointerHeight; ++row) {
    const int y = p.pointer_y + row;
    if (y < 0 || y >= f.height) continue;
    for (int col = 0; col < kPointerWidth; ++col) {
      const int x = p.pointer_x + col;
      const char c = kPointerShape[row][col];
      // Clipped by column as well, or a pointer at the right edge would continue on the next row.
      if (x < 0 || x >= f.width || c == ' ') continue;
      argb[static_cast<std::size_t>(y) * f.width + x] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

}  // namespace host
