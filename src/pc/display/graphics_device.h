// The state and drawing of the graphics library over the screen: viewport,
// colours, line and fill styles, write mode, current position, text style.
// The classic calls of graphics.h forward to the current machine's instance.
//
// Sections (one source file each): state (graphics_state.cpp), lines
// (graphics_lines.cpp), fills (graphics_fills.cpp), images
// (graphics_images.cpp), text (graphics_text.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/display/graphics.h"
#include "pc/display/screen.h"

namespace pc {

class Graphics {
 public:
  explicit Graphics(Screen& screen);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // --- State ---------------------------------------------------------------
  // Opens graphics mode (which clears the screen) and resets the state;
  // returns grOk or the error, which graphresult also reports.
  int open(int* driver, int* mode);
  void reset();  // graphdefaults
  void set_result(int code) { result_ = code; }
  int take_result();

  void set_viewport(int left, int top, int right, int bottom, bool clip);
  viewporttype viewport() const;
  void clear_viewport();
  void clear_device();

  int x() const { return cp_x_; }
  int y() const { return cp_y_; }
  void move_to(int x, int y) { cp_x_ = x, cp_y_ = y; }
  void move_rel(int dx, int dy) { cp_x_ += dx, cp_y_ += dy; }

  void set_colour(int colour) { colour_ = colour & 15; }
  int colour() const { return colour_; }
  void set_background(int colour);
  int background() const { return background_; }
  void set_palette(int entry, int colour);
  void set_all_palette(const palettetype& palette);
  palettetype palette() const;
  palettetype* default_palette() { return &default_palette_; }
  void set_rgb(int colour_register, int red, int green, int blue);

  // --- Lines -----------------------------------------------------------------
  void set_line_style(int style, unsigned pattern, int thickness);
  linesettingstype line_settings() const;
  void set_write_mode(int mode);
  int write_mode() const { return write_mode_; }
  void line(int x1, int y1, int x2, int y2);
  void line_to(int x, int y);
  void line_rel(int dx, int dy);
  void rectangle(int left, int top, int right, int bottom);
  void draw_poly(int n, const int* points);

  // --- Fills -----------------------------------------------------------------
  void set_fill_style(int pattern, int colour);
  void set_fill_pattern(const std::uint8_t* pattern, int colour);
  fillsettingstype fill_settings() const;
  const std::array<std::uint8_t, 8>& user_pattern() const { return user_pattern_; }
  void bar(int left, int top, int right, int bottom);
  void bar3d(int left, int top, int right, int bottom, int depth, bool top_flag);
  void fill_poly(int n, const int* points);
  void flood_fill(int x, int y, int border);

  // --- Pixels ----------------------------------------------------------------
  void put_pixel(int x, int y, int colour);
  unsigned get_pixel(int x, int y) const;

  // --- Images ----------------------------------------------------------------
  // 0 for a rectangle whose extents do not fit the 16-bit header words.
  static unsigned image_size(int left, int top, int right, int bottom);
  void get_image(int left, int top, int right, int bottom, void* image) const;
  void put_image(int left, int top, const void* image, int op);

  // --- Text ------------------------------------------------------------------
  void set_text_style(int font, int direction, int size);
  void set_text_justify(int horiz, int vert);
  void set_user_char_size(int mult_x, int div_x, int mult_y, int div_y);
  textsettingstype text_settings() const;
  void out_text(std::string_view text);
  void out_text_xy(int x, int y, std::string_view text);
  int text_width(std::string_view text) const;
  int text_height(std::string_view text) const;

 private:
  // Inclusive screen rectangle that drawing is clipped to.
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Scale {
    int num_x = 1, den_x = 1, num_y = 1, den_y = 1;
  };

  void update_clip();
  // Screen coordinates; clipped; the write mode applies when `use_mode`.
  void plot(int sx, int sy, int colour, bool use_mode) {
    const Rect& c = clip_;
    if (sx < c.left || sx > c.right || sy < c.top || sy > c.bottom) return;
    std::uint8_t& p = screen_.pixels()[sy * Screen::kWidth + sx];
    if (use_mode && write_mode_ == XOR_PUT)
      p = static_cast<std::uint8_t>((p ^ colour) & 15);
    else
      p = static_cast<std::uint8_t>(colour & 15);
  }
  // Draws without touching the screen's change counter.
  void draw_line(int x1, int y1, int x2, int y2, int colour, unsigned pattern, int thickness,
                 bool use_mode);
  void draw_outline(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2, colour_, line_pattern_, thickness_, true);
  }
  // Viewport coordinates; draws without touching the change counter.
  void outline_rect(int left, int top, int right, int bottom, bool use_mode);
  // Fills the screen span [x1, x2] of row sy with the fill style (clipped).
  void fill_span(int sy, int x1, int x2);
  // Viewport coordinates, clipped; without touching the change counter.
  void fill_rect(int left, int top, int right, int bottom);
  const std::uint8_t* fill_rows() const;
  Scale stroke_scale() const;
  int glyph_advance(unsigned char c, const Scale& s) const;
  void draw_text(int left, int top, std::string_view text);

  Screen& screen_;
  int result_ = grOk;
  int vp_left_ = 0, vp_top_ = 0, vp_right_ = Screen::kWidth - 1, vp_bottom_ = Screen::kHeight - 1;
  bool vp_clip_ = true;
  Rect clip_{0, 0, Screen::kWidth - 1, Screen::kHeight - 1};
  int cp_x_ = 0, cp_y_ = 0;
  int colour_ = 15;
  int background_ = 0;
  std::array<int, 16> palette_{};  // as set by setpalette, for setbkcolor
  palettetype default_palette_{};
  int line_style_ = SOLID_LINE;
  unsigned user_line_pattern_ = 0xFFFF;
  unsigned line_pattern_ = 0xFFFF;
  int thickness_ = NORM_WIDTH;
  int write_mode_ = COPY_PUT;
  int fill_style_ = SOLID_FILL;
  int fill_colour_ = 15;
  std::array<std::uint8_t, 8> user_pattern_{};
  int font_ = DEFAULT_FONT;
  int direction_ = HORIZ_DIR;
  int char_size_ = 1;
  int horiz_ = LEFT_TEXT;
  int vert_ = TOP_TEXT;
  Scale user_scale_{};
};

}  // namespace pc
