// A small measurement file for runs that read one: two sweeps of three
// points, upward from F-number 100 at multiplier 1.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

namespace e2e {

inline std::string two_sweeps_of_three() {
  std::string b(7012, '\0');
  const unsigned char header[] = {0x00, 0x1A, 2, 0, 3, 0, 1, 0, 200, 0, 100, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  const unsigned char levels[3][2] = {{255, 129}, {128, 0}, {191, 255}};
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 2; ++c) b[12 + 7 * p + c] = static_cast<char>(levels[p][c]);
  return b;
}

}  // namespace e2e
