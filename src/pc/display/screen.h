// Video memory: the 640 x 480 16-colour graphics screen as palette indices,
// the 80 x 25 text screen as character cells, the palette and the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/indexed_picture.h"

namespace pc {

enum class VideoMode { Text, Graphics };

using Rgb = base::Rgb;
// What the screen shows.
using ComposedFrame = base::IndexedPicture;

class Screen {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr int kTextColumns = 80, kTextRows = 25;
  static constexpr int kCellWidth = 8, kCellHeight = 16;

  struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
  };

  Screen();

  VideoMode mode() const { return mode_; }
  // A mode set clears video memory and restores the default palette, as the
  // BIOS mode set does.
  void set_mode(VideoMode mode);

  // Graphics memory. Writers that go through `pixels()` call `touch()`.
  std::uint8_t* pixels() { return pixels_.data(); }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::uint8_t pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  void set_pixel(int x, int y, std::uint8_t colour) {
    pixels_[y * kWidth + x] = colour & 0x0F;
    touch();
  }

  // Text memory.
  Cell& cell(int row, int column) { return cells_[row * kTextColumns + column]; }
  const Cell& cell(int row, int column) const { return cells_[row * kTextColumns + column]; }
  void set_cursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // Cursor scan lines; start > end (or start bit 5 set) hides it.
  void set_cursor_shape(int start, int end);
  bool cursor_visible() const;

  // Palette: each of the 16 entries selects a DAC register, which holds a
  // colour of 6-bit components.
  void set_palette_entry(int entry, int dac_register);
  int palette_entry(int entry) const { return palette_[entry & 15]; }
  void set_dac(int dac_register, int red, int green, int blue);
  Rgb colour(int index) const;  // 8-bit components of palette index 0-15

  void compose(ComposedFrame& out) const;

  // Changes counter: a presenter shows the screen when it moved.
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  void reset_palette();

  VideoMode mode_ = VideoMode::Text;
  std::vector<std::uint8_t> pixels_;
  std::vector<Cell> cells_;
  int cursor_row_ = 0, cursor_column_ = 0;
  int cursor_start_ = 14, cursor_end_ = 15;
  std::array<std::uint8_t, 16> palette_{};
  std::array<std::array<std::uint8_t, 3>, 256> dac_{};
  std::uint64_t generation_ = 1;
};

}  // namespace pc
