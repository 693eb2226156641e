// Plots of the detector's readings: phase on its fixed -180 to 180 axis,
// THD over the stimulus's own drawn dashed with the mask's THD limit, the
// open circles of points read before the device had settled (in the SVG
// and the PNG alike) with their legend entry, and a plot of readings a
// file does not have refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/measurement.h"
#include "base/rgb_png.h"
#include "plot_reading.h"
#include "report/mask.h"
#include "report/plot.h"
#include "report/plot_export.h"
#include "report/plot_png.h"
#include "report/plot_svg.h"
#include "report/sweep_db.h"
#include "xml_reader.h"

namespace {

using report::Quantity;

constexpr int kPoints = 1000;

// One sweep of 1000 F-numbers from 10 at x32: 244 Hz to 24.6 kHz.
std::unique_ptr<base::Measurement> one_sweep() {
  auto m = std::make_unique<base::Measurement>();
  m->columns = 1;
  m->points = kPoints;
  m->multiplier = 32;
  m->swstart = 10;
  m->swstop = 10 + kPoints - 1;
  for (int p = 0; p < kPoints; ++p)
    for (int c = 0; c < 7; ++c) m->levels[p][c] = 200;
  return m;
}

double phase_of(int p) {
  return -170 + 0.34 * p;
}
double thd_of(int p) {
  return -60 + 0.2 * (p % 100);
}
constexpr double kStimulusThd = -75;
// Every hundredth point, from the 50th, had not settled.
bool settled_at(int p) {
  return p % 100 != 50;
}

report::Readings readings() {
  report::Readings r;
  r.sweeps.emplace_back();
  for (int p = 0; p < kPoints; ++p) {
    base::PointReading x;
    x.has_values = true;
    x.level_db = -3;
    x.phase_deg = phase_of(p);
    x.thd_db = thd_of(p);
    x.noise_db = -80 + 0.01 * p;
    x.stimulus_thd_db = kStimulusThd;
    x.settled = settled_at(p);
    r.sweeps[0].push_back(x);
  }
  return r;
}

struct Plotted {
  report::SweepDb db, floor;
  report::PlotOptions options;
  report::Mask mask;
};

// The plot of `q` as run_plot lays it out, with a mask of thd lines.
std::unique_ptr<Plotted> plotted(Quantity q) {
  auto p = std::make_unique<Plotted>();
  const auto m = one_sweep();
  const report::Readings r = readings();
  p->db = report::sweep_readings(*m, r, q, 0);
  p->floor = report::sweep_readings(*m, r, q, 0, true);
  std::string error;
  EXPECT_TRUE(report::parse_mask("thd 1000 -30\nthd 10000 -30\n", &p->mask, &error)) << error;
  p->options.title = "r.snv";
  p->options.quantity = q;
  p->options.mask = &p->mask;
  if (q == Quantity::Thd) p->options.floor = &p->floor;
  p->options.unsettled.assign(1, std::vector<bool>(kPoints));
  for (int i = 0; i < kPoints; ++i) p->options.unsettled[0][i] = !settled_at(i);
  return p;
}

std::unique_ptr<xml::Element> svg_of(const Plotted& p) {
  const std::string text = report::plot_svg(report::plot_scene(p.db, p.options));
  xml::Reader reader(text);
  auto root = reader.read();
  EXPECT_TRUE(root) << reader.error();
  return root;
}

std::vector<std::string> texts(const xml::Element& svg, const std::string& cls) {
  std::vector<std::string> out;
  for (const auto* t : svg.with_class(cls)) out.push_back(t->text);
  return out;
}

// Each quantity on its axis: the trace where its values say, the axis's
// unit, and the limits a level plot draws left out.
TEST(ReadingPlot, EachQuantityOnItsAxisWhereItsValuesSay) {
  struct Case {
    Quantity q;
    const char* unit;
    double (*value)(int);
  } cases[] = {
      {Quantity::Phase, "Phase (degrees)", phase_of},
      {Quantity::Thd, "THD (dB re fundamental)", thd_of},
      {Quantity::Noise, "Noise (dB re full scale)", [](int p) { return -80 + 0.01 * p; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const auto p = plotted(c.q);
    const auto svg = svg_of(*p);
    ASSERT_TRUE(svg);
    EXPECT_EQ(texts(*svg, "unit"), (std::vector<std::string>{"Frequency (Hz)", c.unit}));
    const plot_reading::Axes axes = plot_reading::axes_of(*svg);
    const auto sweeps = svg->with_class("sweep");
    ASSERT_EQ(sweeps.size(), 1u);
    const auto runs = plot_reading::runs(sweeps[0]->attribute("d"));
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), static_cast<std::size_t>(kPoints));
    for (int i : {0, 250, 499, 777, 999}) {
      EXPECT_NEAR(runs[0][i].x, axes.x_of(p->db.hz[i]), 1.0) << i;
      EXPECT_NEAR(runs[0][i].y, axes.y_of(c.value(i)), 1.0) << i;
    }
  }
  // The phase's axis is the whole circle in steps of 45 degrees.
  const auto svg = svg_of(*plotted(Quantity::Phase));
  EXPECT_EQ(texts(*svg, "tick db"), (std::vector<std::string>{"-180", "-135", "-90", "-45", "0",
                                                              "45", "90", "135", "180"}));
}

// A phase that wraps from 180 to -180 breaks its trace there rather than
// drawing a line across the plot.
TEST(ReadingPlot, APhaseThatWrapsBreaksItsTrace) {
  const auto p = plotted(Quantity::Phase);
  const double wrapping[] = {150, 170, 179, -179, -170, -150};
  for (int i = 0; i < kPoints; ++i) p->db.db[0][i] = wrapping[std::min(i / 100, 5)];
  const auto svg = svg_of(*p);
  ASSERT_TRUE(svg);
  const auto runs = plot_reading::runs(svg->with_class("sweep")[0]->attribute("d"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 300u);
  EXPECT_EQ(runs[1].size(), static_cast<std::size_t>(kPoints - 300));
}

TEST(ReadingPlot, ThdHasTheStimulusFloorDashedAndTheThdLimit) {
  const auto p = plotted(Quantity::Thd);
  const auto svg = svg_of(*p);
  ASSERT_TRUE(svg);
  const plot_reading::Axes axes = plot_reading::axes_of(*svg);
  const auto floor = svg->with_class("floor");
  ASSERT_EQ(floor.size(), 1u);
  EXPECT_NE(floor[0]->attribute("stroke-dasharray"), "");
  for (const auto& run : plot_reading::runs(floor[0]->attribute("d")))
    for (const auto& point : run) EXPECT_NEAR(point.y, axes.y_of(kStimulusThd), 1.0);
  const auto limit = svg->with_class("limit thd");
  ASSERT_EQ(limit.size(), 1u);
  const auto limit_runs = plot_reading::runs(limit[0]->attribute("d"));
  EXPECT_NEAR(limit_runs[0][0].x, axes.x_of(1000), 1.0);
  EXPECT_NEAR(limit_runs[0][0].y, axes.y_of(-30), 1.0);
  EXPECT_EQ(texts(*svg, "legend"),
            (std::vector<std::string>{"Sweep 1", "stimulus THD", "not settled", "THD limit"}));
  // A phase plot draws no THD limit, and a level plot none of it either.
  for (Quantity q : {Quantity::Phase, Quantity::Level}) {
    const auto other = svg_of(*plotted(q));
    EXPECT_TRUE(other->with_class("limit thd").empty());
    EXPECT_TRUE(other->with_class("floor").empty());
  }
}

// The centre of a closed run of points: a circle's.
plot_reading::Point centre(const std::vector<plot_reading::Point>& run) {
  plot_reading::Point c;
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    c.x += run[i].x / static_cast<double>(run.size() - 1);
    c.y += run[i].y / static_cast<double>(run.size() - 1);
  }
  return c;
}

TEST(ReadingPlot, PointsNotSettledAreCircledInTheSvgAndThePng) {
  const auto p = plotted(Quantity::Phase);
  const auto svg = svg_of(*p);
  ASSERT_TRUE(svg);
  const auto sweep = plot_reading::runs(svg->with_class("sweep")[0]->attribute("d"))[0];
  const auto marks = svg->with_class("unsettled");
  ASSERT_EQ(marks.size(), 1u);
  const auto circles = plot_reading::runs(marks[0]->attribute("d"));
  ASSERT_EQ(circles.size(), 10u);
  for (std::size_t k = 0; k < circles.size(); ++k) {
    const auto at = sweep[50 + 100 * k];
    EXPECT_NEAR(centre(circles[k]).x, at.x, 0.01) << k;
    EXPECT_NEAR(centre(circles[k]).y, at.y, 0.01) << k;
  }
  EXPECT_EQ(svg->with_class("legend unsettled").size(), 1u);
  EXPECT_EQ(texts(*svg, "legend"), (std::vector<std::string>{"Sweep 1", "not settled"}));

  // The PNG: the circle's stroke above an unsettled point, nothing there
  // above a settled one.
  const report::PlotScene scene = report::plot_scene(p->db, p->options);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(report::plot_png(scene, &bytes), "");
  base::RgbImage image;
  ASSERT_EQ(base::decode_rgb_png(bytes, &image), "");
  const report::PlotAxes a = report::plot_axes(p->db, p->options);
  const auto mark_line =
      std::find_if(scene.lines.begin(), scene.lines.end(),
                   [](const report::PlotLine& l) { return l.kind == "unsettled"; });
  ASSERT_NE(mark_line, scene.lines.end());
  const report::PlotColour mark = mark_line->colour;
  auto marked_above = [&](int i) {
    const double s = report::kPlotPngScale;
    const int x = static_cast<int>(a.x_of(p->db.hz[i]) * s);
    const int y = static_cast<int>((a.y_of(p->db.db[0][i]) - 3.5) * s);
    for (int dy = -1; dy <= 1; ++dy) {
      const std::uint8_t* px = image.at(x, y + dy);
      if (px[0] == mark.r && px[1] == mark.g && px[2] == mark.b) return true;
    }
    return false;
  };
  for (int i : {50, 150, 950}) EXPECT_TRUE(marked_above(i)) << i;
  for (int i : {0, 100, 940}) EXPECT_FALSE(marked_above(i)) << i;
}

// A file without readings has a level plot, from its 8-bit levels, and no
// other.
TEST(ReadingPlot, AQuantityTheFileHasNoReadingsOfIsRefused) {
  char name[] = "/tmp/sonovia-reading-plot-XXXXXX";
  const std::string dir = mkdtemp(name);
  std::string b(base::kFileBytes, '\0');
  const unsigned char header[] = {0x00, 0x1A, 1, 0, 3, 0, 1, 0, 102, 0, 100, 0};
  std::memcpy(&b[0], header, sizeof header);
  for (int p = 0; p < 3; ++p) b[12 + 7 * p] = static_cast<char>(200);
  std::ofstream(dir + "/m.snv", std::ios::binary) << b;
  struct Case {
    Quantity q;
    const char* says;
  } cases[] = {
      {Quantity::Level, ""},
      {Quantity::Phase, "no phase to plot"},
      {Quantity::Thd, "no THD to plot"},
      {Quantity::Noise, "no noise to plot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    report::PlotRequest r;
    r.file = dir + "/m.snv";
    r.quantity = c.q;
    std::string bytes, error;
    const int status = report::run_plot(r, &bytes, &error);
    if (c.q == Quantity::Level) {
      EXPECT_EQ(status, 0) << error;
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(error,
              r.file + ": " + c.says + ": it has no detector readings of it (" + dir + "/m.json)");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
