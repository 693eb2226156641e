#include "e2e/readout.h"

#include <array>

#include "e2e/shots.h"

namespace e2e {

namespace {

// Segments A to G by their middle pixel, in units of the scale, from the
// cell's origin.
constexpr std::array<std::array<int, 2>, 7> kMiddles = {
    {{0, 6}, {0, 18}, {7, 24}, {14, 18}, {14, 6}, {7, 0}, {7, 12}}};

char digit_of(unsigned lit) {
  static const std::array<unsigned, 10> kPatterns = {
      0b0111111, 0b0011000, 0b1110110, 0b1111100, 0b1011001,
      0b1101101, 0b1101111, 0b0111000, 0b1111111, 0b1111101,
  };
  for (int d = 0; d < 10; ++d)
    if (kPatterns[d] == lit) return static_cast<char>('0' + d);
  return '?';
}

}  // namespace

Reading read_readout(const pc::ComposedFrame& f, Readout r, int z, int line) {
  Reading reading;
  int x = r.left + 11, blanks = 0;
  const int y = r.top + (line == 0 ? 10 : 60) * z + 1;
  auto lit = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= f.width || py >= f.height) return false;
    const int c = pixel(f, px, py);
    if (c == kBlack) return false;
    reading.colour = c;
    return true;
  };
  while (x + 14 * z < f.width && blanks < 2) {
    unsigned segments = 0;
    for (int s = 0; s < 7; ++s)
      if (lit(x + kMiddles[s][0] * z, y + kMiddles[s][1] * z)) segments |= 1u << s;
    // Every digit lights a vertical; a point's cell has none, though the
    // next digit's horizontals reach into it.
    if ((segments & 0b0011011u) != 0) {
      reading.text += digit_of(segments);
      x += 30 * z;
      blanks = 0;
    } else if (lit(x + z, y + 24 * z)) {
      reading.text += '.';
      x += 5 * z;
      blanks = 0;
    } else {
      reading.text += ' ';
      x += 30 * z;
      ++blanks;
    }
  }
  while (!reading.text.empty() && reading.text.back() == ' ') reading.text.pop_back();
  return reading;
}

}  // namespace e2e
