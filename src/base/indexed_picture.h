// A picture of palette indices with the 16 colours they stand for: what the
// PC's screen composes and a host shows or a screenshot keeps.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace base {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width x height, row-major
  std::array<Rgb, 16> colours{};
};

}  // namespace base
