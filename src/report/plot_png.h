// A plot as a PNG picture, drawn at 2 px a unit of the scene (1600 x 1000
// for the plot's 800 x 500): readable at its size, sharp on a screen of
// twice the density. Its texts are drawn in the program's stroked font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/raster.h"
#include "base/rgb_png.h"
#include "report/plot.h"

namespace report {

inline constexpr int kPlotPngScale = 2;

// The picture of `scene`.
base::RgbImage plot_picture(const PlotScene& scene);

// The PNG file of `scene`: empty on success, else why not.
std::string plot_png(const PlotScene& scene, std::vector<std::uint8_t>* bytes);

}  // namespace report
