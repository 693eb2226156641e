// Printed pages as 1-bit greyscale PNG files: black ink on white paper, with
// the page's resolution recorded so viewers show it at its size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct PageImage {
  int width = 0, height = 0, dots_per_inch = 0;
  std::vector<std::uint8_t> dots;  // one byte a pixel, row by row; non-zero = ink
};

// Writes to an open file (which stays open). Empty on success, else why not;
// `name` is for the message.
std::string write_page_png(std::FILE* file, const std::string& name, const PageImage& page);
std::string write_page_png(const std::string& path, const PageImage& page);

// Reads a PNG back as ink (1) and paper (0), for tests and tools.
std::string read_page_png(const std::string& path, PageImage& page);

}  // namespace host
