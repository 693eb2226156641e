// Text: the default 8 x 8 bitmap font and the small stroked font, their
// sizes, directions and justification.
//
// A text is laid out in a box: textwidth long along the text, textheight
// across it. Justification places the box's left, centre or right (bottom,
// centre or top) at the given point, the far edges inclusive. Vertical text
// reads upwards, the glyphs turned a quarter left.
#include <algorithm>

#include "base/fonts.h"
#include "pc/display/graphics_device.h"

namespace pc {

namespace {

constexpr int kMaxCharSize = 10;
// Stroked sizes 1 to 10 are size / 16 of the design units.
constexpr int kStrokeDivisor = 16;

// Rounds v * num / den to the nearest integer, halves upwards (den > 0).
int scaled(int v, int num, int den) {
  const long a = 2L * v * num + den, b = 2L * den;
  return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

bool has_stroke(unsigned char c) {
  return c >= base::fonts::kStrokeFirst && c <= base::fonts::kStrokeLast;
}

}  // namespace

void Graphics::set_text_style(int font, int direction, int size) {
  if (font < 0 || font > 10) {
    result_ = grInvalidFontNum;
    font = DEFAULT_FONT;
  } else if (font != DEFAULT_FONT && font != SMALL_FONT) {
    result_ = grFontNotFound;
    font = DEFAULT_FONT;
  }
  if (direction != HORIZ_DIR && direction != VERT_DIR) {
    result_ = grError;
    direction = HORIZ_DIR;
  }
  font_ = font;
  direction_ = direction;
  char_size_ = std::clamp(size, 0, kMaxCharSize);
}

void Graphics::set_text_justify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    result_ = grError;
    return;
  }
  horiz_ = horiz;
  vert_ = vert;
}

void Graphics::set_user_char_size(int mult_x, int div_x, int mult_y, int div_y) {
  if (mult_x <= 0 || div_x <= 0 || mult_y <= 0 || div_y <= 0) {
    result_ = grError;
    return;
  }
  user_scale_ = {mult_x, div_x, mult_y, div_y};
}

textsettingstype Graphics::text_settings() const {
  return {font_, direction_, char_size_, horiz_, vert_};
}

// Charsize 0 stands for the user size: multx / divx (and y) of size 4.
Graphics::Scale Graphics::stroke_scale() const {
  if (char_size_ == 0)
    return {user_scale_.num_x * 4, user_scale_.den_x * kStrokeDivisor, user_scale_.num_y * 4,
            user_scale_.den_y * kStrokeDivisor};
  return {char_size_, kStrokeDivisor, char_size_, kStrokeDivisor};
}

int Graphics::glyph_advance(unsigned char c, const Scale& s) const {
  if (!has_stroke(c)) return 0;
  return scaled(base::fonts::kStrokeGlyphs[c - base::fonts::kStrokeFirst].advance, s.num_x,
                s.den_x);
}

int Graphics::text_width(std::string_view text) const {
  if (font_ == DEFAULT_FONT) return 8 * std::max(char_size_, 1) * static_cast<int>(text.size());
  const Scale s = stroke_scale();
  int w = 0;
  for (char c : text) w += glyph_advance(static_cast<unsigned char>(c), s);
  return w;
}

int Graphics::text_height(std::string_view) const {
  if (font_ == DEFAULT_FONT) return 8 * std::max(char_size_, 1);
  const Scale s = stroke_scale();
  return scaled(base::fonts::kStrokeCapHeight, s.num_y, s.den_y) + 1;
}

void Graphics::draw_text(int left, int top, std::string_view text) {
  const bool vertical = direction_ == VERT_DIR;
  const int length = text_width(text);
  // Text coordinates (u along, v across) to screen coordinates.
  auto sx = [&](int u, int v) { return vertical ? left + v : left + u; };
  auto sy = [&](int u, int v) { return vertical ? top + length - 1 - u : top + v; };

  if (font_ == DEFAULT_FONT) {
    const int size = std::max(char_size_, 1), cell = 8 * size;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int u0 = static_cast<int>(i) * cell;
      // A character wholly outside the clip rectangle is skipped.
      const int x_a = sx(u0, 0), x_b = sx(u0 + cell - 1, cell - 1);
      const int y_a = sy(u0, 0), y_b = sy(u0 + cell - 1, cell - 1);
      if (std::max(x_a, x_b) < clip_.left || std::min(x_a, x_b) > clip_.right ||
          std::max(y_a, y_b) < clip_.top || std::min(y_a, y_b) > clip_.bottom)
        continue;
      const std::uint8_t* glyph = base::fonts::kGlyphs8x8[static_cast<unsigned char>(text[i])];
      for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; ++k) {
          if ((glyph[r] & (0x80 >> k)) == 0) continue;
          for (int dv = 0; dv < size; ++dv)
            for (int du = 0; du < size; ++du) {
              const int u = u0 + k * size + du, v = r * size + dv;
              plot(sx(u, v), sy(u, v), colour_, false);
            }
        }
      }
    }
    return;
  }

  const Scale s = stroke_scale();
  int pen = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!has_stroke(c)) continue;
    const base::fonts::StrokeGlyph& g = base::fonts::kStrokeGlyphs[c - base::fonts::kStrokeFirst];
    bool down = false;
    int last_u = 0, last_v = 0;
    for (int i = 0; i < g.count; ++i) {
      const base::fonts::StrokePoint& p = base::fonts::kStrokePoints[g.first + i];
      if (p.x == base::fonts::kPenUp) {
        down = false;
        continue;
      }
      const int u = pen + scaled(p.x, s.num_x, s.den_x), v = scaled(p.y, s.num_y, s.den_y);
      if (down)
        draw_line(sx(last_u, last_v), sy(last_u, last_v), sx(u, v), sy(u, v), colour_, 0xFFFF,
                  NORM_WIDTH, false);
      last_u = u;
      last_v = v;
      down = true;
    }
    pen += glyph_advance(c, s);
  }
}

void Graphics::out_text_xy(int x, int y, std::string_view text) {
  const int along = text_width(text), across = text_height(text);
  const bool vertical = direction_ == VERT_DIR;
  const int w = vertical ? across : along, h = vertical ? along : across;
  const int dx = horiz_ == CENTER_TEXT ? w / 2 : horiz_ == RIGHT_TEXT ? w - 1 : 0;
  const int dy = vert_ == CENTER_TEXT ? h / 2 : vert_ == BOTTOM_TEXT ? h - 1 : 0;
  draw_text(vp_left_ + x - dx, vp_top_ + y - dy, text);
  screen_.touch();
}

void Graphics::out_text(std::string_view text) {
  out_text_xy(cp_x_, cp_y_, text);
  if (direction_ == HORIZ_DIR && horiz_ == LEFT_TEXT) cp_x_ += text_width(text);
  if (direction_ == VERT_DIR && vert_ == BOTTOM_TEXT) cp_y_ -= text_width(text);
}

}  // namespace pc
