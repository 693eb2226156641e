// Printed pages as 1-bit greyscale PNG files: black ink on white paper, with
// the page's resolution recorded so viewers show it at its size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace base {

// Rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel; a set bit is ink.
struct PageImage {
  int width = 0, height = 0, dots_per_inch = 0;
  std::vector<std::uint8_t> bits;

  std::size_t stride() const { return (static_cast<std::size_t>(width) + 7) / 8; }
  // Sizes the page and makes it blank.
  void resize(int w, int h) {
    width = w;
    height = h;
    bits.assign(stride() * static_cast<std::size_t>(h), 0);
  }
  bool ink(int x, int y) const {
    return bits[static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) / 8] &
           (0x80 >> (x % 8));
  }
  void set(int x, int y) {
    bits[static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) / 8] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
};

// Writes `page` in place of what `path` held, whole or not at all. Empty on
// success, else why not.
std::string write_page_png(const std::string& path, const PageImage& page);
// Writes `page` whole under the first of name(*number), name(*number + 1),
// ... that is not there, never over a file that exists; `*number` is then
// the one after it. Empty on success, else why not.
std::string write_new_page_png(const std::function<std::string(int)>& name, int* number,
                               const PageImage& page);

// Reads a page image written by write_page_png back, for tests and tools.
std::string read_page_png(const std::string& path, PageImage& page);

}  // namespace base
