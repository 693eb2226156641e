// A small RGB rasteriser for pictures drawn from lines: strokes of any
// width, anti-aliased by the distance of each pixel's centre from the line,
// with round joins and ends; dashed where asked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace base {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3, row-major

  std::size_t offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           3;
  }
  const std::uint8_t* at(int x, int y) const { return &rgb[offset(x, y)]; }
  std::uint8_t* at(int x, int y) { return &rgb[offset(x, y)]; }
};

struct RasterColour {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct RasterPoint {
  double x = 0, y = 0;  // in pixels: (0, 0) is the top left corner of the first pixel
};

class Raster {
 public:
  Raster(int width, int height, RasterColour background);

  // Draws runs of joined points as one stroke `width` pixels wide, so that
  // where runs or segments overlap the colour is laid on once. A run of one
  // point is a dot. With `dash` above 0, dashes and gaps of that length
  // along each run, starting with a dash.
  void stroke(std::span<const std::vector<RasterPoint>> runs, RasterColour colour, double width,
              double dash = 0);

  const RgbImage& image() const { return image_; }

 private:
  void cover_segment(RasterPoint a, RasterPoint b, double radius);
  void lay(RasterColour colour);

  RgbImage image_;
  std::vector<std::uint8_t> cover_;                // the stroke being drawn: 255 is the whole pixel
  int dirty_x0_, dirty_y0_, dirty_x1_, dirty_y1_;  // the part of cover_ it reached
};

}  // namespace base
