// RGB pictures as PNG bytes in memory, for a writer that sends them to a
// file whole or to standard output; and back, for tests and tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/raster.h"

namespace base {

// Encodes `image` with `title` (UTF-8 text) as its Title and the
// resolution of a picture drawn at 2 px a unit (144 dpi). Empty on success,
// else why not.
std::string encode_rgb_png(const RgbImage& image, const std::string& title,
                           std::vector<std::uint8_t>* bytes);

// Decodes an 8-bit RGB PNG (as encode_rgb_png makes). Empty on success.
std::string decode_rgb_png(std::span<const std::uint8_t> bytes, RgbImage* image);

}  // namespace base
