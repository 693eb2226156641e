#include "pc/printer/escp_page.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/fonts.h"

namespace pc {

EscpPage::EscpPage(std::function<void(const PrinterPage&)> page_done)
    : page_done_(std::move(page_done)) {
  new_page();
}

void EscpPage::new_page() {
  // The paper is cleared where there is ink; it is only made when first needed.
  if (dirty_bottom_ >= dirty_top_) {
    std::memset(&page_.bits[static_cast<std::size_t>(dirty_top_) * page_.stride()], 0,
                static_cast<std::size_t>(dirty_bottom_ - dirty_top_ + 1) * page_.stride());
  }
  dirty_top_ = std::numeric_limits<int>::max();
  dirty_bottom_ = -1;
  length_inches_ = next_length_inches_;
  x_ = 0;
  y_ = 0;
  used_ = false;
}

void EscpPage::ensure_paper() {
  const int width = kWidthInches10 * kDotsPerInch / 10;
  const int height = length_inches_ * kDotsPerInch;
  if (page_.width == width && page_.height == height) return;
  page_.resize(width, height);
  page_.dots_per_inch = kDotsPerInch;
}

void EscpPage::mark(int top, int bottom) {
  dirty_top_ = std::min(dirty_top_, top);
  dirty_bottom_ = std::max(dirty_bottom_, bottom);
}

void EscpPage::eject() {
  ensure_paper();  // a page with no ink is made now
  if (page_done_) page_done_(page_);
  new_page();
}

void EscpPage::initialise() {
  line_spacing_ = 36;
  unidirectional_ = false;
  next_length_inches_ = kDefaultLengthInches;
  x_ = 0;  // the paper stays where it is
}

void EscpPage::finish() {
  if (used_) eject();
}

void EscpPage::feed(int units) {
  x_ = 0;
  y_ += units;
  used_ = true;
  // Past the end of the form the paper goes on to the next page.
  if (y_ >= length_inches_ * kYUnits) eject();
}

void EscpPage::dot(int px, int py, int size) {
  used_ = true;
  ensure_paper();
  if (px < 0 || py < 0 || px >= page_.width || py >= page_.height) return;
  const int right = std::min(px + size, page_.width), bottom = std::min(py + size, page_.height);
  for (int y = py; y < bottom; ++y) {
    for (int x = px; x < right; ++x) page_.set(x, y);
  }
  mark(py, bottom - 1);
}

void EscpPage::character(std::uint8_t ch) {
  if (x_ + kCharWidth > page_width_units()) feed(line_spacing_);
  ensure_paper();
  // Each font pixel two dots wide and three high: 16 x 24 in a 21.6-dot cell.
  const int px = x_ * kDotsPerInch / kXUnits, py = y_;
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t bits = base::fonts::kGlyphs8x8[ch][row];
    for (int col = 0; col < 8; ++col) {
      if (!(bits & (0x80 >> col))) continue;
      for (int dy = 0; dy < 3; ++dy) {
        const int y = py + row * 3 + dy, x = px + col * 2;
        if (y < page_.height && x + 1 < page_.width) {
          page_.set(x, y);
          page_.set(x + 1, y);
          mark(y, y);
        }
      }
    }
  }
  used_ = true;
  x_ += kCharWidth;
}

void EscpPage::control(std::uint8_t code) {
  switch (code) {
    case escp::kCr:
      x_ = 0;
      break;
    case escp::kLf:
    case escp::kVt:
      feed(line_spacing_);
      break;
    case escp::kFf:
      eject();
      break;
    case escp::kBs:
      x_ = std::max(0, x_ - kCharWidth);
      break;
    case escp::kHt:
      x_ = std::min(page_width_units(), (x_ / (8 * kCharWidth) + 1) * 8 * kCharWidth);
      break;
    default:
      break;  // bell, print-mode switches: nothing on paper
  }
}

void EscpPage::command(std::uint8_t code, const std::uint8_t* params, std::size_t count) {
  const int n = count > 0 ? params[0] : 0;
  switch (code) {
    case '@':
      initialise();
      break;
    case '3':
      line_spacing_ = n;
      break;
    case 'A':
      line_spacing_ = n * 3;  // n/72 inch
      break;
    case '0':
      line_spacing_ = 27;  // 1/8 inch
      break;
    case '1':
      line_spacing_ = 21;  // 7/72 inch
      break;
    case '2':
      line_spacing_ = 36;
      break;
    case 'J':
      y_ += n;  // feeds at once, the head stays in its column
      used_ = true;
      if (y_ >= length_inches_ * kYUnits) eject();
      break;
    case 'j':
      y_ = std::max(0, y_ - n);
      break;
    case 'U':
      unidirectional_ = (n & 1) != 0;
      break;
    case '$':
      if (count == 2) x_ = std::min(page_width_units(), (params[0] | params[1] << 8) * 12);
      break;
    case '\\':
      if (count == 2) {
        const auto relative = static_cast<std::int16_t>(params[0] | params[1] << 8);
        x_ = std::clamp(x_ + relative * 6, 0, page_width_units());  // 1/120 inch steps
      }
      break;
    case 'C': {
      // Lines of the current spacing, or ESC C 0 n inches; from the next page on.
      const int inches = count == 2 ? params[1] : (n * line_spacing_) / kYUnits;
      if (inches > 0) next_length_inches_ = std::min(inches, kMaxLengthInches);
      break;
    }
    default:
      break;
  }
}

void EscpPage::image_column(int columns_per_inch, int needles, int needles_per_inch,
                            const std::uint8_t* bytes) {
  const int px = x_ * kDotsPerInch / kXUnits;
  // A needle's dot is about as wide as the needles stand apart.
  const int size = (kDotsPerInch + needles_per_inch - 1) / needles_per_inch;
  for (int k = 0; k < needles; ++k) {
    if (bytes[k / 8] & (0x80 >> (k % 8))) {
      dot(px, y_ + k * kDotsPerInch / needles_per_inch, size);
    }
  }
  used_ = true;
  x_ = std::min(x_ + kXUnits / columns_per_inch, page_width_units());
}

}  // namespace pc
