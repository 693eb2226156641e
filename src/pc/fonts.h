// Font tables built into the program (generated from Debian's font packages).
#pragma once

#include <cstdint>

namespace pc::fonts {

// Code page 437 glyphs, one byte per row from the top, bit 7 leftmost.
extern const std::uint8_t kGlyphs8x16[256][16];  // text mode
extern const std::uint8_t kGlyphs8x8[256][8];    // graphics mode default font

}  // namespace pc::fonts
