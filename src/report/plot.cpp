#include "report/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace report {

namespace {

// The scene is 800 x 500 units: at 1 px a unit the SVG reads at 100 %, and
// the PNG is drawn at 2 px a unit.
constexpr double kWidth = 800, kHeight = 500;
constexpr double kTickSize = 12, kTitleSize = 18;

constexpr PlotColour kBackground{0, 0, 0};
constexpr PlotColour kGrid{0x40, 0x40, 0x40};
constexpr PlotColour kDecade{0x70, 0x70, 0x70};
constexpr PlotColour kFrame{0xAA, 0xAA, 0xAA};
constexpr PlotColour kText{0xDD, 0xDD, 0xDD};
constexpr PlotColour kTitle{0xFF, 0xFF, 0xFF};
constexpr PlotColour kLimit{0xFF, 0x99, 0x00};
constexpr PlotColour kFloor{0xAA, 0xAA, 0xAA};
constexpr double kMarkRadius = 3.5;

std::string format(const char* pattern, double v) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, v);
  return text;
}

// 1-2-5 values: the one at or below `hz`, and the one after a value.
double grid_floor(double hz) {
  const double decade = std::pow(10.0, std::floor(std::log10(hz) + 1e-9));
  const double m = hz / decade;
  return decade * (m >= 5 - 1e-9 ? 5 : m >= 2 - 1e-9 ? 2 : 1);
}

double grid_next(double v) {
  const double decade = std::pow(10.0, std::floor(std::log10(v) + 1e-9));
  const double m = std::round(v / decade);
  return decade * (m < 2 ? 2 : m < 5 ? 5 : 10);
}

// A thin line's middle on the middle of a pixel at 1 px a unit, so it is
// one pixel wide, and two at 2 px a unit.
double crisp(double v) {
  return std::floor(v) + 0.5;
}

bool is_decade(double hz) {
  const double l = std::log10(hz);
  return std::fabs(l - std::round(l)) < 1e-9;
}

std::string hz_label(double hz) {
  return hz >= 1000 ? format("%gk", hz / 1000) : format("%g", hz);
}

// The frequencies of the points that a log axis can hold.
std::pair<double, double> hz_extent(const SweepDb& db) {
  double low = std::numeric_limits<double>::infinity(), high = 0;
  for (double hz : db.hz)
    if (hz > 0) {
      low = std::min(low, hz);
      high = std::max(high, hz);
    }
  return {low, high};
}

// A limit as drawn: its points within [low, high], and its value at an end
// of the axis that it runs past.
std::vector<std::pair<double, double>> limit_within(const Limit& limit, double low, double high) {
  std::vector<std::pair<double, double>> out;
  if (limit.empty() || limit.points.hz.back() < low || limit.points.hz.front() > high) return out;
  const MicCal& p = limit.points;
  if (p.hz.front() < low) out.emplace_back(low, *limit_db(limit, low));
  for (std::size_t i = 0; i < p.hz.size(); ++i)
    if (p.hz[i] >= low && p.hz[i] <= high) out.emplace_back(p.hz[i], p.db[i]);
  if (p.hz.back() > high) out.emplace_back(high, *limit_db(limit, high));
  return out;
}

// The frequency grid: 1-2-5 in each decade, or every whole step of a
// decade when the axis spans too little for three 1-2-5 lines.
std::vector<double> hz_grid(double low, double high) {
  std::vector<double> out;
  for (double v = low; v <= high * (1 + 1e-9); v = grid_next(v)) out.push_back(v);
  if (out.size() >= 4) return out;
  out.clear();
  for (double decade = std::pow(10.0, std::floor(std::log10(low) + 1e-9)); decade <= high;
       decade *= 10)
    for (int k = 1; k <= 9; ++k) {
      const double v = k * decade;
      if (v >= low * (1 - 1e-9) && v <= high * (1 + 1e-9)) out.push_back(v);
    }
  return out;
}

// The limits a plot draws: the level's under a level plot, the THD's under
// a THD plot, none under the others.
struct DrawnLimit {
  const Limit* limit;
  const char* kind;
  const char* name;
};

std::vector<DrawnLimit> drawn_limits(const PlotOptions& options) {
  if (!options.mask) return {};
  const Mask& m = *options.mask;
  if (options.quantity == Quantity::Level)
    return {{&m.upper, "limit upper", "upper limit"}, {&m.lower, "limit lower", "lower limit"}};
  if (options.quantity == Quantity::Thd) return {{&m.thd, "limit thd", "THD limit"}};
  return {};
}

bool any_finite(const SweepDb* db) {
  if (!db) return false;
  for (const auto& sweep : db->db)
    for (std::size_t i = 0; i < sweep.size() && i < db->hz.size(); ++i)
      if (db->hz[i] > 0 && std::isfinite(sweep[i])) return true;
  return false;
}

// A point marked unsettled: one drawn, read before the device had settled.
bool marked(const SweepDb& db, const PlotOptions& options, std::size_t s, std::size_t i) {
  return s < options.unsettled.size() && s < db.db.size() && i < options.unsettled[s].size() &&
         i < db.hz.size() && options.unsettled[s][i] && db.hz[i] > 0 && std::isfinite(db.db[s][i]);
}

bool any_unsettled(const SweepDb& db, const PlotOptions& options) {
  for (std::size_t s = 0; s < options.unsettled.size(); ++s)
    for (std::size_t i = 0; i < options.unsettled[s].size(); ++i)
      if (marked(db, options, s, i)) return true;
  return false;
}

const char* unit_text(Quantity q) {
  switch (q) {
    case Quantity::Phase:
      return "Phase (degrees)";
    case Quantity::Thd:
      return "THD (dB re fundamental)";
    case Quantity::Noise:
      return "Noise (dB re full scale)";
    case Quantity::Level:
      break;
  }
  return "Level (dB re full scale)";
}

// An open circle about `at`, as a closed run of 16 points.
std::vector<PlotPoint> circle(PlotPoint at) {
  std::vector<PlotPoint> run;
  for (int k = 0; k <= 16; ++k) {
    const double a = 2 * std::numbers::pi * k / 16;
    run.push_back({at.x + kMarkRadius * std::cos(a), at.y + kMarkRadius * std::sin(a)});
  }
  return run;
}

std::string legend_name(const PlotOptions& options, int sweep) {
  const std::string& label = options.labels[static_cast<std::size_t>(sweep - 1)];
  return label.empty() ? "Sweep " + std::to_string(sweep) : plot_text(label);
}

// "F Hz to F Hz, N sweeps" and what was done to the levels, within `width`:
// a long calibration file's name is shortened in its middle.
std::string subtitle(const SweepDb& db, const PlotOptions& options, double width) {
  const auto [low, high] = hz_extent(db);
  std::string s = high > 0 ? format("%.2f Hz", low) + " to " + format("%.2f Hz", high)
                           : std::string("no points");
  const std::size_t sweeps = db.db.size();
  s += ", " + std::to_string(sweeps) + (sweeps == 1 ? " sweep" : " sweeps");
  if (options.smoothing > 0)
    s += ", smoothed over 1/" + std::to_string(options.smoothing) + " octave";
  if (options.calibration.empty()) return s;
  s += ", less ";
  return s +
         plot_fit(plot_text(options.calibration), kTickSize, width - plot_text_width(s, kTickSize));
}

// The legend's entries: a sample of the line from x to x + 24, a little
// above the baseline y, and the name from x + 30.
constexpr double kSample = 24, kSampleToName = 30;
constexpr double kLegendRow = 20, kLegendBelowRow = 18, kLegendGap = 24;
// The widest name that a legend beside the plot takes: about 13 characters,
// with which the plot keeps 80 % of the width. A wider legend goes below
// the plot, its entries in rows.
constexpr double kLegendBeside = 96;
// The plotting area's edges around the texts: the title and subtitle above,
// the frequency labels and unit below (and a legend below those), the level
// labels and unit on the left.
constexpr double kLeft = 70, kRightMargin = 24, kTop = 64, kBottomMargin = 56;
constexpr double kLastBaseline = kHeight - 14;

struct Layout {
  PlotAxes axes;
  std::vector<std::string> legend;  // the names, sweeps first, then the limits drawn
  std::vector<PlotPoint> at;        // where each entry stands
};

void take_hz_axis(const SweepDb& db, PlotAxes* axes) {
  const auto [low, high] = hz_extent(db);
  if (!(high > 0)) return;
  axes->hz_low = grid_floor(low);
  axes->hz_high = grid_floor(high);
  if (axes->hz_high < high * (1 - 1e-9)) axes->hz_high = grid_next(axes->hz_high);
  if (axes->hz_high <= axes->hz_low * (1 + 1e-9)) axes->hz_high = grid_next(axes->hz_low);
}

// The level axis ends on grid lines: the first at or above the highest
// level drawn and the first at or below the lowest, with no room added, so
// that data that tops out at 0 dB (the digitizer's full scale) has its top
// at 0 dB rather than a whole grid step of nothing above it; a trace on an
// end line is drawn over the frame. The grid step is the finest of 0.5 to
// 100 dB that takes at most 8 steps; a span under 4 dB is widened to 4 dB
// about its middle, so that a flat sweep has a scale to lie on.
void take_db_axis(const SweepDb& db, const PlotOptions& options, PlotAxes* axes) {
  // A phase has its whole circle: a 45 degree grid from -180 to 180.
  if (options.quantity == Quantity::Phase) {
    axes->db_low = -180;
    axes->db_high = 180;
    axes->db_step = 45;
    return;
  }
  double top = -std::numeric_limits<double>::infinity();
  double bottom = std::numeric_limits<double>::infinity();
  auto take = [&](double v) {
    top = std::max(top, v);
    bottom = std::min(bottom, v);
  };
  for (const SweepDb* values : {&db, options.floor})
    for (std::size_t s = 0; values && s < values->db.size(); ++s)
      for (std::size_t i = 0; i < values->hz.size(); ++i)
        if (values->hz[i] > 0 && std::isfinite(values->db[s][i])) take(values->db[s][i]);
  for (const DrawnLimit& l : drawn_limits(options))
    for (const auto& [hz, v] : limit_within(*l.limit, axes->hz_low, axes->hz_high)) take(v);
  if (!(top >= bottom)) return;
  if (top - bottom < 4) {
    const double middle = (top + bottom) / 2;
    top = middle + 2;
    bottom = middle - 2;
  }
  for (double s : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    axes->db_step = s;
    // + 0.0: a top of -0 is 0.
    axes->db_low = std::floor(bottom / s + 1e-9) * s + 0.0;
    axes->db_high = std::ceil(top / s - 1e-9) * s + 0.0;
    if ((axes->db_high - axes->db_low) / s <= 8 + 1e-9) break;
  }
}

Layout layout_of(const SweepDb& db, const PlotOptions& options) {
  Layout out;
  PlotAxes& a = out.axes;
  take_hz_axis(db, &a);
  take_db_axis(db, options, &a);

  for (int s = 1; s <= static_cast<int>(db.db.size()); ++s)
    out.legend.push_back(legend_name(options, s));
  if (any_finite(options.floor)) out.legend.push_back("stimulus THD");
  if (any_unsettled(db, options)) out.legend.push_back("not settled");
  for (const DrawnLimit& l : drawn_limits(options))
    if (!limit_within(*l.limit, a.hz_low, a.hz_high).empty()) out.legend.push_back(l.name);
  double widest = 0;
  for (const std::string& name : out.legend)
    widest = std::max(widest, plot_text_width(name, kTickSize));

  a.left = kLeft;
  a.top = kTop;
  a.bottom = kHeight - kBottomMargin;
  if (widest <= kLegendBeside) {
    a.right = kWidth - kRightMargin - (widest + kSampleToName + 16);
    for (std::size_t i = 0; i < out.legend.size(); ++i)
      out.at.push_back({a.right + 16, a.top + 12 + kLegendRow * static_cast<double>(i)});
    return out;
  }
  // Below: the entries flow in rows across the plot's width, a name too
  // long for a row shortened to it.
  a.right = kWidth - kRightMargin;
  const double row_width = a.right - a.left;
  double x = a.left;
  int row = 0;
  std::vector<std::pair<double, int>> flow;
  for (std::string& name : out.legend) {
    name = plot_fit(name, kTickSize, row_width - kSampleToName);
    const double w = kSampleToName + plot_text_width(name, kTickSize);
    if (x > a.left && x + w > a.right) {
      x = a.left;
      ++row;
    }
    flow.emplace_back(x, row);
    x += w + kLegendGap;
  }
  a.bottom = kLastBaseline - 64 - kLegendBelowRow * row;
  for (const auto& [at_x, at_row] : flow)
    out.at.push_back({at_x, a.bottom + 64 + kLegendBelowRow * at_row});
  return out;
}

}  // namespace

double PlotAxes::x_of(double hz) const {
  return left + (right - left) * std::log(hz / hz_low) / std::log(hz_high / hz_low);
}

double PlotAxes::y_of(double db) const {
  return bottom - (bottom - top) * (db - db_low) / (db_high - db_low);
}

PlotColour sweep_colour(int sweep) {
  // The graph draws column c in colour c + 9 of the 16: the bright half.
  static constexpr PlotColour kColours[7] = {
      {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  };
  return kColours[(sweep - 1) % 7];
}

PlotAxes plot_axes(const SweepDb& db, const PlotOptions& options) {
  return layout_of(db, options).axes;
}

PlotScene plot_scene(const SweepDb& db, const PlotOptions& options) {
  PlotScene scene;
  scene.width = kWidth;
  scene.height = kHeight;
  scene.background = kBackground;
  scene.title = plot_text(options.title);
  const Layout layout = layout_of(db, options);
  const PlotAxes& a = layout.axes;
  auto line = [&](std::string kind, std::vector<PlotPoint> run, PlotColour colour, double width) {
    PlotLine l;
    l.kind = std::move(kind);
    l.runs.push_back(std::move(run));
    l.colour = colour;
    l.width = width;
    scene.lines.push_back(std::move(l));
    return &scene.lines.back();
  };
  auto text = [&](std::string kind, std::string s, double x, double y, double size,
                  PlotAnchor anchor, PlotColour colour) {
    scene.texts.push_back({std::move(kind), std::move(s), {x, y}, size, anchor, false, colour});
    return &scene.texts.back();
  };

  // The grid: frequencies, then levels, under everything else.
  std::vector<std::pair<double, double>> placed;  // the extents of the labels put down
  const std::vector<double> hz_lines = hz_grid(a.hz_low, a.hz_high);
  for (double hz : hz_lines) {
    const double x = crisp(a.x_of(hz));
    const bool decade = is_decade(hz);
    PlotLine* l = line(decade ? "grid decade" : "grid", {{x, crisp(a.top)}, {x, crisp(a.bottom)}},
                       decade ? kDecade : kGrid, 1);
    l->hz = hz;
  }
  // Labels at the decades first, then at the other lines where they fit.
  for (int pass = 0; pass < 2; ++pass)
    for (double hz : hz_lines) {
      if (is_decade(hz) != (pass == 0)) continue;
      const std::string s = hz_label(hz);
      const double x = a.x_of(hz), half = plot_text_width(s, kTickSize) / 2 + 3;
      const bool clear = std::none_of(placed.begin(), placed.end(), [&](auto p) {
        return x + half > p.first && x - half < p.second;
      });
      if (!clear) continue;
      placed.emplace_back(x - half, x + half);
      text("tick hz", s, x, a.bottom + 18, kTickSize, PlotAnchor::Middle, kText);
    }
  const double step = a.db_step;
  for (int k = 0; a.db_low + k * step <= a.db_high + 1e-9; ++k) {
    const double v = a.db_low + k * step, y = crisp(a.y_of(v));
    PlotLine* l = line("grid db", {{crisp(a.left), y}, {crisp(a.right), y}}, kGrid, 1);
    l->db = v;
    std::string s = format(step < 1 ? "%.1f" : "%.0f", v);
    if (s == "-0" || s == "-0.0") s.erase(0, 1);
    text("tick db", s, a.left - 8, y + 4, kTickSize, PlotAnchor::End, kText);
  }
  const double l = crisp(a.left), r = crisp(a.right), t = crisp(a.top), b = crisp(a.bottom);
  line("frame", {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}, kFrame, 1);

  // The legend beside or below the plot, a sample of each line before its
  // name, in the layout's order.
  std::size_t entry = 0;
  auto legend = [&](const PlotLine& like) {
    const PlotPoint at = layout.at[entry];
    // A mark's sample is the mark itself, amid the sample's length.
    PlotLine* l = like.kind == "unsettled"
                      ? line("legend unsettled", circle({at.x + kSample / 2, at.y - 4}),
                             like.colour, like.width)
                      : line("legend " + like.kind, {{at.x, at.y - 4}, {at.x + kSample, at.y - 4}},
                             like.colour, like.width);
    l->dash = like.dash;
    l->sweep = like.sweep;
    text("legend", layout.legend[entry], at.x + kSampleToName, at.y, kTickSize, PlotAnchor::Start,
         kText);
    ++entry;
  };

  for (const DrawnLimit& drawn : drawn_limits(options)) {
    const auto points = limit_within(*drawn.limit, a.hz_low, a.hz_high);
    if (points.empty()) continue;
    std::vector<PlotPoint> run;
    for (const auto& [hz, v] : points) run.push_back({a.x_of(hz), a.y_of(v)});
    PlotLine* l = line(drawn.kind, std::move(run), kLimit, 1.5);
    // Long dashes above, short ones below: the two tell apart where they meet.
    l->dash = drawn.limit->upper ? 6 : 2.5;
  }

  // A sweep's values as runs, broken where a point has none.
  // A phase that steps by more than half a turn has wrapped at +-180: a
  // line joining its two sides would cross the whole plot.
  const bool wraps = options.quantity == Quantity::Phase;
  auto traced = [&](const SweepDb& values, std::size_t s) {
    PlotLine l;
    l.sweep = static_cast<int>(s) + 1;
    std::vector<PlotPoint> run;
    double last = NAN;
    for (std::size_t i = 0; i <= values.hz.size(); ++i) {
      const bool point = i < values.hz.size() && values.hz[i] > 0 && std::isfinite(values.db[s][i]);
      const bool wrapped = point && wraps && std::fabs(values.db[s][i] - last) > 180;
      if ((!point || wrapped) && !run.empty()) {
        l.runs.push_back(std::move(run));
        run.clear();
      }
      if (point) run.push_back({a.x_of(values.hz[i]), a.y_of(values.db[s][i])});
      last = point ? values.db[s][i] : NAN;
    }
    return l;
  };
  // The stimulus's own THD under the sweeps: what the device adds lies above it.
  for (std::size_t s = 0; options.floor && s < options.floor->db.size(); ++s) {
    PlotLine l = traced(*options.floor, s);
    l.kind = "floor";
    l.colour = kFloor;
    l.dash = 4;
    if (!l.runs.empty()) scene.lines.push_back(std::move(l));
  }
  for (std::size_t s = 0; s < db.db.size(); ++s) {
    PlotLine l = traced(db, s);
    l.kind = "sweep";
    l.colour = sweep_colour(l.sweep);
    l.width = 1.5;
    scene.lines.push_back(std::move(l));
  }
  // Over the sweeps, a circle about each point read before it had settled.
  PlotLine marks;
  marks.kind = "unsettled";
  marks.colour = kText;
  for (std::size_t s = 0; s < options.unsettled.size(); ++s)
    for (std::size_t i = 0; i < options.unsettled[s].size(); ++i)
      if (marked(db, options, s, i))
        marks.runs.push_back(circle({a.x_of(db.hz[i]), a.y_of(db.db[s][i])}));
  if (!marks.runs.empty()) scene.lines.push_back(std::move(marks));

  // The legend's entries in the layout's order: the sweeps, the floor, the
  // marks, then the limits.
  const std::size_t drawn = scene.lines.size();
  auto legend_of = [&](auto wanted) {
    for (std::size_t i = 0; i < drawn; ++i)
      if (wanted(scene.lines[i].kind)) {
        legend(PlotLine(scene.lines[i]));
        if (scene.lines[i].kind != "sweep") return;
      }
  };
  legend_of([](const std::string& k) { return k == "sweep"; });
  legend_of([](const std::string& k) { return k == "floor"; });
  legend_of([](const std::string& k) { return k == "unsettled"; });
  for (std::size_t i = 0; i < drawn; ++i)
    if (scene.lines[i].kind.starts_with("limit")) legend(PlotLine(scene.lines[i]));

  // The titles centred over the plot, a long one shortened to stay within
  // the picture.
  const double middle = (a.left + a.right) / 2;
  const double room = 2 * (std::min(middle, kWidth - middle) - 8);
  text("title", plot_fit(scene.title, kTitleSize, room), middle, 28, kTitleSize, PlotAnchor::Middle,
       kTitle);
  text("subtitle", subtitle(db, options, room), middle, 48, kTickSize, PlotAnchor::Middle, kText);
  text("unit", "Frequency (Hz)", middle, a.bottom + 42, kTickSize, PlotAnchor::Middle, kText);
  PlotText* level = text("unit", unit_text(options.quantity), 22, (a.top + a.bottom) / 2, kTickSize,
                         PlotAnchor::Middle, kText);
  level->upright = true;
  return scene;
}

}  // namespace report
