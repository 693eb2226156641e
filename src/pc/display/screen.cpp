/*
 * Holds the text cells, the graphics pixels and the colour tables, and renders them into a frame
 * of palette indices with 16 colours. A colour resolves in two steps, from index through
 * `palette_` to a DAC register of 6-bit components, widened to 8 bits when read. Each public
 * setter here ends in `touch()`, so a presenter comparing `generation()` sees the change.
 * `compose` only reads, and `mode_` decides which of the two stores it draws.
 */
#include "pc/display/screen.h"

#include <algorithm>

#include "base/fonts.h"

namespace pc {

namespace {

// Entry 6 selects register 20, a brown of red 42 and green 21; register 6 would give both 42, a
// dark yellow. Entries 8 to 15 select 56 to 63, whose secondary bits add 21 to each component.
constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                          56, 57, 58, 59, 60, 61, 62, 63};

// The EGA-compatible first 64 DAC registers: bits r'g'b'RGB, a primary bit
// giving 2/3 intensity and a secondary bit 1/3.
std::array<std::uint8_t, 3> ega_colour(int v) {
  auto level = [v](int primary, int secondary) {
    return static_cast<std::uint8_t>(42 * ((v >> primary) & 1) + 21 * ((v >> secondary) & 1));
  };
  // For v = 20 (binary 010100) bit 2 gives red 42 and bit 4 gives green 21; a component with both
  // its bits set reaches 63, the 6-bit maximum.
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// Refilling the low bits from the top two makes full intensity reach 255: 63 gives 252 | 3, where
// the shift alone would stop at 252.
std::uint8_t six_to_eight(std::uint8_t v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

}  // namespace

Screen::Screen() : pixels_(kWidth * kHeight, 0), cells_(kTextColumns * kTextRows) {
  reset_palette();
}

void Screen::reset_palette() {
  palette_ = kDefaultPalette;
  for (int i = 0; i < 256; ++i) dac_[i] = ega_colour(i & 63);
}

void Screen::set_mode(VideoMode mode) {
  mode_ = mode;
  std::fill(pixels_.begin(), pixels_.end(), 0);
  std::fill(cells_.begin(), cells_.end(), Cell{});
  cursor_row_ = cursor_column_ = 0;
  cursor_start_ = 14;
  cursor_end_ = 15;
  reset_palette();
  touch();
}

void Screen::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, kTextRows - 1);
  cursor_column_ = std::clamp(column, 0, kTextColumns - 1);
  touch();
}

void Screen::set_cursor_shape(int start, int end) {
  cursor_start_ = start;
  cursor_end_ = end;
  touch();
}

bool Screen::cursor_visible() const {
  return (cursor_start_ & 0x20) == 0 && cursor_start_ <= cursor_end_;
}

void Screen::set_palette_entry(int entry, int dac_register) {
  palette_[entry & 15] = static_cast<std::uint8_t>(dac_register & 0xFF);
  touch();
}

void Screen::set_dac(int dac_register, int red, int green, int blue) {
  dac_[dac_register & 0xFF] = {static_cast<std::uint8_t>(red & 63),
                               static_cast<std::uint8_t>(green & 63),
                               static_cast<std::uint8_t>(blue & 63)};
  touch();
}

Rgb Screen::colour(int index) const {
  // Entries that select the same register share its colour, so one `set_dac` can change several
  // indices at once.
  const auto& c = dac_[palette_[index & 15]];
  return {six_to_eight(c[0]), six_to_eight(c[1]), six_to_eight(c[2])};
}

void Screen::compose(ComposedFrame& out) const {
  for (int i = 0; i < 16; ++i) out.colours[i] = colour(i);
  if (mode_ == VideoMode::Graphics) {
    out.width = kWidth;
    out.height = kHeight;
    out.indices.assign(pixels_.begin(), pixels_.end());
    return;
  }
  out.width = kTextColumns * kCellWidth;
  out.height = kTextRows * kCellHeight;
  out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const Cell& c = cell(row, col);
      // Bit 7 is blink, shown as steady.
      const std::uint8_t fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
      const bool cursor_here = cursor_visible() && row == cursor_row_ && col == cursor_column_;
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t bits = base::fonts::kGlyphs8x16[c.ch][y];
        // The cursor rows turn solid foreground whatever the glyph; the default shape 14 to 15
        // underlines the cell with its last two rows.
        if (cursor_here && y >= cursor_start_ && y <= cursor_end_) bits = 0xFF;
        std::uint8_t* dst = &out.indices[(row * kCellHeight + y) * out.width + col * kCellWidth];
        for (int x = 0; x < kCellWidth; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace pc
