/*
 * Draws a laid-out scene into a pixel raster and encodes the result as a PNG under the scene's
 * title. Positions, widths and dashes are scaled from scene units to pixels on the way. Text
 * becomes strokes as well, so the same raster call draws lines and letters, the letters last and
 * on top.
 */
#include "report/plot_png.h"

#include <algorithm>
#include <cmath>

#include "base/fonts.h"
#include "base/raster.h"
#include "base/rgb_png.h"

namespace report {

namespace {

namespace fonts = base::fonts;

base::RasterColour raster_colour(PlotColour c) {
  return {c.r, c.g, c.b};
}

// The strokes of `t`'s glyphs as runs of points in pixels.
std::vector<std::vector<base::RasterPoint>> text_runs(const PlotText& t, double scale) {
  const double unit = t.size / kPlotFontEm;
  const double width = plot_text_width(t.text, t.size);
  // A text 60 units wide starts at 0, -30 or -60 from its anchor point.
  double pen = t.anchor == PlotAnchor::Start    ? 0
               : t.anchor == PlotAnchor::Middle ? -width / 2
                                                : -width;
  std::vector<std::vector<base::RasterPoint>> runs;
  for (char ch : plot_glyphs(t.text)) {
    const auto c = static_cast<unsigned char>(ch);
    // Keeps the index inside the glyph table; a skipped character does not move the pen.
    if (c < fonts::kStrokeFirst || c > fonts::kStrokeLast) continue;
    const fonts::StrokeGlyph& g = fonts::kStrokeGlyphs[c - fonts::kStrokeFirst];
    std::vector<base::RasterPoint> run;
    // Runs one step past the last point so that the final stroke is stored by the same branch as a
    // pen-up. The count is tested first, so no point beyond the glyph is read.
    for (int i = 0; i <= g.count; ++i) {
      const bool up = i == g.count || fonts::kStrokePoints[g.first + i].x == fonts::kPenUp;
      if (up) {
        if (!run.empty()) runs.push_back(std::move(run));
        run.clear();
        continue;
      }
      const fonts::StrokePoint& p = fonts::kStrokePoints[g.first + i];
      // Along the line and up from the baseline, in scene units.
      const double along = pen + p.x * unit, rise = (fonts::kStrokeCapHeight - p.y) * unit;
      // Upright text is turned a quarter to the left: advancing moves up the page, rising moves
      // left.
      const double x = t.upright ? t.at.x - rise : t.at.x + along;
      const double y = t.upright ? t.at.y - along : t.at.y - rise;
      run.push_back({x * scale, y * scale});
    }
    pen += g.advance * unit;
  }
  return runs;
}

}  // namespace

base::RgbImage plot_picture(const PlotScene& scene) {
  const double s = kPlotPngScale;
  base::Raster raster(static_cast<int>(std::lround(scene.width * s)),
                      static_cast<int>(std::lround(scene.height * s)),
                      raster_colour(scene.background));
  std::vector<std::vector<base::RasterPoint>> runs;
  for (const PlotLine& l : scene.lines) {
    runs.clear();
    for (const auto& run : l.runs) {
      std::vector<base::RasterPoint> r;
      for (const PlotPoint& p : run) r.push_back({p.x * s, p.y * s});
      runs.push_back(std::move(r));
    }
    raster.stroke(runs, raster_colour(l.colour), l.width * s, l.dash * s);
  }
  for (const PlotText& t : scene.texts) {
    // Strokes of about a twelfth of the em: the weight of a regular face.
    const double weight = std::max(1.0, t.size * s / 12);
    // At scale 2, size 12 gives strokes 2 px wide; below size 6 the minimum of 1 px holds.
    raster.stroke(text_runs(t, s), raster_colour(t.colour), weight);
  }
  return raster.image();
}

std::string plot_png(const PlotScene& scene, std::vector<std::uint8_t>* bytes) {
  return base::encode_rgb_png(plot_picture(scene), scene.title, bytes);
}

}  // namespace report
