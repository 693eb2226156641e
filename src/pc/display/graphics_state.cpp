// Graphics state: mode, defaults, errors, viewport, colours and palette,
// single pixels.
#include <algorithm>
#include <cstring>

#include "pc/display/graphics_device.h"

namespace pc {

// Keeps the drawing state behind the `Graphics` calls: viewport, clip rectangle, current position,
// colours, palette, and line, fill and text settings. The screen's sixteen palette entries are
// captured first because reset() copies them back as the defaults. Callers pass viewport-relative
// coordinates, which gain `vp_left_` and `vp_top_` before they address the screen. A rejected
// argument leaves an error in `result_` until take_result() collects it.
Graphics::Graphics(Screen& screen) : screen_(screen) {
  default_palette_.size = 16;
  for (int i = 0; i < 16; ++i)
    default_palette_.colors[i] = static_cast<signed char>(screen.palette_entry(i));
  reset();
}

// On failure the error goes to `*driver` as well as `result_`, and neither the screen nor the
// drawing state changes. With DETECT the incoming `*mode` is ignored and overwritten.
int Graphics::open(int* driver, int* mode) {
  int error = grOk;
  if (*driver == DETECT) {
    *driver = VGA;
    *mode = VGAHI;
  } else if (*driver != VGA) {
    error = grInvalidDriver;
  } else if (*mode != VGAHI) {
    // Only the 640 x 480 mode of the driver is built.
    error = grInvalidMode;
  }
  if (error != grOk) {
    *driver = error;
    result_ = error;
    return error;
  }
  // The mode switch comes first because it puts the screen's own palette back; reset() then
  // compares against that and applies the captured defaults on top.
  screen_.set_mode(VideoMode::Graphics);
  reset();
  result_ = grOk;
  return grOk;
}

// Pixels, DAC registers and `result_` are left alone, so a pending error survives a reset.
void Graphics::reset() {
  vp_left_ = vp_top_ = 0;
  vp_right_ = Screen::kWidth - 1;
  vp_bottom_ = Screen::kHeight - 1;
  vp_clip_ = true;
  update_clip();
  cp_x_ = cp_y_ = 0;
  colour_ = 15;
  background_ = 0;
  for (int i = 0; i < 16; ++i) {
    palette_[i] = default_palette_.colors[i];
    if (screen_.palette_entry(i) != palette_[i]) screen_.set_palette_entry(i, palette_[i]);
  }
  line_style_ = SOLID_LINE;
  user_line_pattern_ = line_pattern_ = 0xFFFF;
  thickness_ = NORM_WIDTH;
  write_mode_ = COPY_PUT;
  fill_style_ = SOLID_FILL;
  fill_colour_ = 15;
  user_pattern_.fill(0xFF);
  font_ = DEFAULT_FONT;
  direction_ = HORIZ_DIR;
  char_size_ = 1;
  horiz_ = LEFT_TEXT;
  vert_ = TOP_TEXT;
  user_scale_ = Scale{};
}

int Graphics::take_result() {
  const int r = result_;
  result_ = grOk;
  return r;
}

// `clip_` has inclusive edges and is derived, so it must be recomputed after any change to the
// viewport or `vp_clip_`. With clipping off, the bounds widen to the whole screen.
void Graphics::update_clip() {
  if (vp_clip_)
    clip_ = {vp_left_, vp_top_, vp_right_, vp_bottom_};
  else
    clip_ = {0, 0, Screen::kWidth - 1, Screen::kHeight - 1};
}

// A bad rectangle is refused whole. Since an accepted one lies on the screen, clear_viewport() can
// write its rows without bounds checks.
void Graphics::set_viewport(int left, int top, int right, int bottom, bool clip) {
  if (left < 0 || top < 0 || right >= Screen::kWidth || bottom >= Screen::kHeight || left > right ||
      top > bottom) {
    result_ = grError;
    return;
  }
  vp_left_ = left;
  vp_top_ = top;
  vp_right_ = right;
  vp_bottom_ = bottom;
  vp_clip_ = clip;
  update_clip();
  cp_x_ = cp_y_ = 0;
}

viewporttype Graphics::viewport() const {
  return {vp_left_, vp_top_, vp_right_, vp_bottom_, vp_clip_ ? 1 : 0};
}

void Graphics::clear_viewport() {
  std::uint8_t* p = screen_.pixels();
  // Both edges are inclusive, hence `<=` and the `+ 1`: a viewport from 10 to 19 clears 10 bytes a
  // row.
  for (int y = vp_top_; y <= vp_bottom_; ++y)
    std::memset(p + y * Screen::kWidth + vp_left_, 0, vp_right_ - vp_left_ + 1);
  screen_.touch();
  cp_x_ = cp_y_ = 0;
}

void Graphics::clear_device() {
  std::memset(screen_.pixels(), 0, Screen::kWidth * Screen::kHeight);
  screen_.touch();
  cp_x_ = cp_y_ = 0;
}

void Graphics::set_background(int colour) {
  if (colour < 0 || colour > MAXCOLORS) {
    result_ = grError;
    return;
  }
  // Colour 0 is the background: it takes on the look of the palette entry.
  background_ = colour;
  // `palette_[0]` keeps its own value, so set_background(0) brings the former colour back. The
  // register is copied now; a later set_palette() on entry `colour` does not move the background
  // with it.
  screen_.set_palette_entry(0, palette_[colour]);
}

void Graphics::set_palette(int entry, int colour) {
  if (entry < 0 || entry > MAXCOLORS || colour < 0 || colour > 63) {
    result_ = grError;
    return;
  }
  palette_[entry] = colour;
  screen_.set_palette_entry(entry, colour);
}

// An entry of -1 is left as it is. An out-of-range one sets `result_`, but the entries around it
// still take effect.
void Graphics::set_all_palette(const palettetype& palette) {
  const int n = std::min<int>(palette.size, 16);
  for (int i = 0; i < n; ++i)
    if (palette.colors[i] != -1) set_palette(i, palette.colors[i]);
}

palettetype Graphics::palette() const {
  palettetype p;
  p.size = 16;
  // Read from the screen, so entry 0 reports the background's register after set_background().
  for (int i = 0; i < 16; ++i) p.colors[i] = static_cast<signed char>(screen_.palette_entry(i));
  return p;
}

void Graphics::set_rgb(int colour_register, int red, int green, int blue) {
  if (colour_register < 0 || colour_register > 255) {
    result_ = grError;
    return;
  }
  // Components wrap at six bits: 64 becomes 0, not full intensity.
  screen_.set_dac(colour_register, red & 63, green & 63, blue & 63);
}

void Graphics::put_pixel(int x, int y, int colour) {
  plot(vp_left_ + x, vp_top_ + y, colour, false);
  screen_.touch();
}

unsigned Graphics::get_pixel(int x, int y) const {
  const int sx = vp_left_ + x, sy = vp_top_ + y;
  if (sx < 0 || sy < 0 || sx >= Screen::kWidth || sy >= Screen::kHeight) return 0;
  return screen_.pixel(sx, sy);
}

}  // namespace pc
