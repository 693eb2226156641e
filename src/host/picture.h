// The presented picture: where it sits in the window at a whole scale, how
// window positions map back to screen pixels, and its RGB form with the
// mouse driver's pointer drawn over it. Pure, so it is testable without a
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

struct Layout {
  int scale = 1;
  int x = 0, y = 0;           // top left corner of the picture in the area
  int width = 0, height = 0;  // picture size at the scale
};

// The largest whole scale at which `picture_w` x `picture_h` fits the area,
// at least 1.
int largest_scale(int area_w, int area_h, int picture_w, int picture_h);

// The picture centred in the area at `wanted_scale` (0: the largest that
// fits), reduced when that does not fit.
Layout fit_picture(int area_w, int area_h, int picture_w, int picture_h, int wanted_scale);

struct ScreenPoint {
  int x = 0, y = 0;
};

// A position in the area to the screen pixel under it, clamped to the
// pointer's range, `range_w` x `range_h` from the top left corner.
ScreenPoint to_screen(const Layout& layout, int area_x, int area_y, int range_w, int range_h);
// The area position at the centre of screen pixel (x, y).
ScreenPoint to_area(const Layout& layout, int x, int y);

// The pointer: a classic arrow with its hot spot at the tip.
inline constexpr int kPointerWidth = 11, kPointerHeight = 19;
// Row strings: 'X' outline (black), '.' fill (white), ' ' transparent.
extern const char* const kPointerShape[kPointerHeight];

// Fills `argb` (frame width x height, 0xAARRGGBB) with the frame's colours
// and the pointer over them where it shows.
void render_argb(const Presentation& p, std::vector<std::uint32_t>& argb);

}  // namespace host
