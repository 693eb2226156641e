/*
 * Draws a stroke in two steps, so that its overlapping parts are coloured once. stroke() cuts each
 * run into dashes if asked and hands the segments to cover_segment(), which notes in cover_ how
 * much of each pixel is reached and widens the dirty box. lay() then blends the colour into image_
 * through that cover and clears both, so the next stroke starts from nothing.
 */
#include "base/raster.h"

#include <algorithm>
#include <cmath>

namespace base {

namespace {

// The pieces of a run that are dashes.
std::vector<std::vector<RasterPoint>> dashes(const std::vector<RasterPoint>& run, double dash) {
  std::vector<std::vector<RasterPoint>> out;
  if (run.size() < 2) {
    out.push_back(run);
    return out;
  }
  bool on = true;
  double left = dash;  // what remains of the current dash or gap
  std::vector<RasterPoint> piece{run[0]};
  for (std::size_t i = 1; i < run.size(); ++i) {
    RasterPoint a = run[i - 1];
    const RasterPoint b = run[i];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    // One segment may hold several changes: from (0, 0) to (10, 0) with dash 4 it is cut at x = 4
    // and x = 8, which gives the dashes 0 to 4 and 8 to 10. What remains of `left` carries on
    // round the corner into the next segment.
    while (length > left) {
      const double t = left / length;
      a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      length -= left;
      if (on) {
        piece.push_back(a);
        out.push_back(std::move(piece));
      }
      piece = {a};
      on = !on;
      left = dash;
    }
    left -= length;
    if (on) piece.push_back(b);
  }
  if (on && piece.size() > 1) out.push_back(std::move(piece));
  return out;
}

}  // namespace

Raster::Raster(int width, int height, RasterColour background)
    : cover_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {
  image_.width = width;
  image_.height = height;
  image_.rgb.resize(cover_.size() * 3);
  for (std::size_t i = 0; i < cover_.size(); ++i) {
    image_.rgb[3 * i] = background.r;
    image_.rgb[3 * i + 1] = background.g;
    image_.rgb[3 * i + 2] = background.b;
  }
  // The box starts inside out, low edges at the far side and high ones at 0, so that the first row
  // covered sets it by min and max.
  dirty_x0_ = width;
  dirty_y0_ = height;
  dirty_x1_ = dirty_y1_ = 0;
}

void Raster::stroke(std::span<const std::vector<RasterPoint>> runs, RasterColour colour,
                    double width, double dash) {
  const double radius = width / 2;
  auto draw = [&](const std::vector<RasterPoint>& run) {
    // One point given as both ends is a segment of no length, whose cover is a disc.
    if (run.size() == 1) cover_segment(run[0], run[0], radius);
    for (std::size_t i = 1; i < run.size(); ++i) cover_segment(run[i - 1], run[i], radius);
  };
  for (const auto& run : runs) {
    if (run.empty()) continue;
    // A dash of 0 must not reach dashes(): its loop would take nothing off the segment's length
    // and never end.
    if (dash > 0)
      for (const auto& piece : dashes(run, dash)) draw(piece);
    else
      draw(run);
  }
  lay(colour);
}

// Each pixel near the segment takes the larger of its cover so far and the
// part of it within `radius` of the segment, judged from its centre.
void Raster::cover_segment(RasterPoint a, RasterPoint b, double radius) {
  // Cover fades to nothing at radius + 0.5, so this margin loses none of it.
  const double reach = radius + 1;
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
  const int y1 =
      std::min(image_.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y) {
    const double cy = y + 0.5;
    // The stretch of the segment within reach of this row, and its x.
    double t0 = 0, t1 = 1;
    if (std::fabs(dy) > 1e-9) {
      t0 = std::clamp((cy - reach - a.y) / dy, 0.0, 1.0);
      t1 = std::clamp((cy + reach - a.y) / dy, 0.0, 1.0);
      if (t0 > t1) std::swap(t0, t1);
    }
    const double xa = a.x + dx * t0, xb = a.x + dx * t1;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(xa, xb) - reach)));
    const int x1 =
        std::min(image_.width - 1, static_cast<int>(std::ceil(std::max(xa, xb) + reach)));
    if (x0 > x1) continue;
    std::uint8_t* row =
        &cover_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width)];
    for (int x = x0; x <= x1; ++x) {
      const double cx = x + 0.5;
      // A dot has no length to divide by; its nearest point is `a` itself.
      double t = length2 > 0 ? ((cx - a.x) * dx + (cy - a.y) * dy) / length2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double d = std::hypot(cx - (a.x + dx * t), cy - (a.y + dy * t));
      // With radius 1, a centre 0.5 away gets 255, one 1.0 away lround(127.5) = 128, and one 1.5
      // away nothing.
      const double c = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (c <= 0) continue;
      row[x] = std::max(row[x], static_cast<std::uint8_t>(std::lround(c * 255)));
    }
    dirty_x0_ = std::min(dirty_x0_, x0);
    dirty_x1_ = std::max(dirty_x1_, x1);
    dirty_y0_ = std::min(dirty_y0_, y);
    dirty_y1_ = std::max(dirty_y1_, y);
  }
}

void Raster::lay(RasterColour colour) {
  const std::uint8_t c[3] = {colour.r, colour.g, colour.b};
  for (int y = dirty_y0_; y <= dirty_y1_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width);
    for (int x = dirty_x0_; x <= dirty_x1_; ++x) {
      std::uint8_t& cover = cover_[row + static_cast<std::size_t>(x)];
      if (cover == 0) continue;
      std::uint8_t* p = &image_.rgb[(row + static_cast<std::size_t>(x)) * 3];
      // The 127 rounds to nearest: black at cover 128 over 255 gives (255 * 127 + 127) / 255 =
      // 127. Full cover gives the colour exactly.
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>((p[k] * (255 - cover) + c[k] * cover + 127) / 255);
      cover = 0;
    }
  }
  dirty_x0_ = image_.width;
  dirty_y0_ = image_.height;
  dirty_x1_ = dirty_y1_ = 0;
}

}  // namespace base
