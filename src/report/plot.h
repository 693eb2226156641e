// The plot of a measurement file for today's readers: every stored sweep
// over a logarithmic frequency axis and a dB axis with numbers, in the
// graph window's colours, with a legend, the limit lines of a mask, and the
// file's title. Laid out once as a scene of lines and texts, which the SVG
// and the PNG writers each draw.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/measurement.h"
#include "report/mask.h"
#include "report/plot_text.h"
#include "report/sweep_db.h"

namespace report {

struct PlotColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PlotColour&) const = default;
};

struct PlotPoint {
  double x = 0, y = 0;
};

// A line of one colour and width: one or more runs of joined points (a
// sweep breaks where it has no signal); a run of one point is a dot.
struct PlotLine {
  // What it is: "frame", "grid", "grid decade", "sweep", "limit upper",
  // "limit thd", "floor" (the stimulus's THD), "unsettled" (a circle a run), ...
  std::string kind;
  std::vector<std::vector<PlotPoint>> runs;
  PlotColour colour;
  double width = 1;
  double dash = 0;  // length of the dashes and of the gaps between; 0 solid
  int sweep = 0;    // the stored sweep it draws, from 1; 0 for none
  double hz = 0;    // a grid line's frequency, 0 for others
  double db = 0;    // a level grid line's dB
};

enum class PlotAnchor { Start, Middle, End };

// A line of text from its baseline point; upright reads bottom to top.
struct PlotText {
  std::string kind;  // "title", "subtitle", "tick hz", "tick db", "unit", "legend"
  std::string text;  // UTF-8, without control characters
  PlotPoint at;
  double size = 12;  // the font's size (its em), in the scene's units
  PlotAnchor anchor = PlotAnchor::Start;
  bool upright = false;
  PlotColour colour;
};

struct PlotScene {
  double width = 0, height = 0;  // in units that the SVG takes as pixels
  PlotColour background;
  std::string title;            // the file's name whole, as plot_text makes it
  std::vector<PlotLine> lines;  // drawn in order, under the texts
  std::vector<PlotText> texts;
};

// The frequency and level axes: where a frequency and a dB lie in the scene.
struct PlotAxes {
  double left = 0, right = 0, top = 0, bottom = 0;  // the plotting area
  double hz_low = 20, hz_high = 20000;              // the frequency axis's ends
  double db_low = -50, db_high = 0;                 // the level axis's ends
  double db_step = 10;                              // between its grid lines

  double x_of(double hz) const;
  double y_of(double db) const;
};

struct PlotOptions {
  std::string title;                    // the graph's title: the file's name
  std::array<std::string, 7> labels;    // a sweep's name in the legend; empty: "Sweep N"
  const Mask* mask = nullptr;           // limit lines to draw, or none
  int smoothing = 0;                    // the 1/N octave the levels were smoothed over, or 0
  std::string calibration;              // the calibration file taken off them, or empty
  Quantity quantity = Quantity::Level;  // what the sweeps' values are
  // The stimulus's own THD a sweep, drawn dashed under a THD plot; or none.
  const SweepDb* floor = nullptr;
  // unsettled[s][p]: sweep s + 1's point p was read before the device had
  // settled; marked with an open circle.
  std::vector<std::vector<bool>> unsettled;
};

// The colour of stored sweep `sweep` (from 1) in the graph window.
PlotColour sweep_colour(int sweep);

// The axes a plot of `db` takes: the sweeps' frequencies out to the 1-2-5
// grid lines beyond, and their levels (and the mask's within them) out to
// the level grid's lines at or beyond them; the plotting area is what the
// titles and the legend leave.
PlotAxes plot_axes(const SweepDb& db, const PlotOptions& options);

PlotScene plot_scene(const SweepDb& db, const PlotOptions& options);

}  // namespace report
