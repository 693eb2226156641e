// A plot as SVG: text that any browser or drawing program shows, sharp at
// every size, its parts named by their class for whoever reads it back.
#pragma once

#include <string>

#include "report/plot.h"

namespace report {

std::string plot_svg(const PlotScene& scene);

}  // namespace report
