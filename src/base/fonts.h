// Font tables built into the program (generated from Debian's font packages).
#pragma once

#include <cstdint>

namespace base::fonts {

// Code page 437 glyphs, one byte per row from the top, bit 7 leftmost.
extern const std::uint8_t kGlyphs8x16[256][16];  // text mode
extern const std::uint8_t kGlyphs8x8[256][8];    // graphics mode default font

// The stroked font (Hershey simplex Roman, its digits redrawn on a grid that
// keeps them apart at size 4) for printable ASCII, 32 to 126, in design
// units: x from the glyph's left side, y down from the top of the capitals,
// the baseline at kStrokeCapHeight.
constexpr int kStrokeFirst = 32, kStrokeLast = 126;
constexpr int kStrokeCapHeight = 21;
constexpr std::int8_t kPenUp = -128;  // as x: lift the pen before the next point

struct StrokeGlyph {
  std::uint8_t advance;  // design units to the next glyph
  std::uint16_t first;   // index of the first point in kStrokePoints
  std::uint16_t count;
};

struct StrokePoint {
  std::int8_t x, y;
};

extern const StrokeGlyph kStrokeGlyphs[kStrokeLast - kStrokeFirst + 1];
extern const StrokePoint kStrokePoints[];

}  // namespace base::fonts
