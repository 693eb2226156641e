// A dot-matrix printer's paper: the ESC/P stream rendered into page bitmaps
// of 216 dots per inch (square pixels; a needle of an 8-pin head is 3 pixels,
// the line spacing's 1/216 inch is one). Paper is 8.5 inches wide and, unless
// ESC C says otherwise, 11 inches long. Characters print in the 8 x 8 font at
// 10 per inch. The head starts at the page's top left corner.
//
// A page ends at form feed, when the paper runs past its length, or, if
// anything was printed or the paper moved, at `finish` (the run's end). The
// graph printout ends "ESC @ FF": one printout, one page.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/page_png.h"
#include "pc/printer/escp_parser.h"

namespace pc {

using PrinterPage = base::PageImage;

class EscpPage final : private EscpHandler {
 public:
  static constexpr int kDotsPerInch = 216;
  static constexpr int kWidthInches10 = 85;  // 8.5 inches
  static constexpr int kDefaultLengthInches = 11;
  static constexpr int kMaxLengthInches = 22;

  explicit EscpPage(std::function<void(const PrinterPage&)> page_done);

  void put(std::uint8_t byte) { parser_.put(byte); }
  // The printer's reset line (the BIOS's initialise): settings to defaults.
  void initialise();
  // The run is over: a page with anything on it comes out.
  void finish();

  // Head position: x in 1/720 inch, y in 1/216 inch from the page's top.
  int head_x() const { return x_; }
  int head_y() const { return y_; }
  int line_spacing() const { return line_spacing_; }
  bool unidirectional() const { return unidirectional_; }

 private:
  // Units: x in 1/720 inch (every bit-image density divides it), y in 1/216.
  static constexpr int kXUnits = 720, kYUnits = 216;
  static constexpr int kCharWidth = kXUnits / 10;

  void character(std::uint8_t ch) override;
  void control(std::uint8_t code) override;
  void command(std::uint8_t code, const std::uint8_t* params, std::size_t count) override;
  void image_column(int columns_per_inch, int needles, int needles_per_inch,
                    const std::uint8_t* bytes) override;

  void new_page();
  void ensure_paper();
  void mark(int top, int bottom);
  void eject();
  void feed(int units);
  void dot(int px, int py, int size);
  int page_width_units() const { return kWidthInches10 * kXUnits / 10; }

  EscpParser parser_{*this};
  std::function<void(const PrinterPage&)> page_done_;
  PrinterPage page_;
  int x_ = 0, y_ = 0;
  int line_spacing_ = 36;  // 1/6 inch
  int length_inches_ = kDefaultLengthInches, next_length_inches_ = kDefaultLengthInches;
  bool unidirectional_ = false;
  bool used_ = false;                      // printed on, or the paper moved, since the page began
  int dirty_top_ = 0, dirty_bottom_ = -1;  // pixel rows with ink, when top <= bottom
};

}  // namespace pc
