// The plots in this process, read back: the SVG parsed as XML (its frame,
// the frequency grid and its labels at decades, one path a sweep where its
// dB say, the limit lines, the legend), the axes of narrow and wide sweeps,
// and the PNG decoded with each sweep's colour where its dB say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/measurement.h"
#include "base/rgb_png.h"
#include "plot_reading.h"
#include "report/mask.h"
#include "report/plot.h"
#include "report/plot_png.h"
#include "report/plot_svg.h"
#include "report/sweep_db.h"
#include "xml_reader.h"

namespace {

// `columns` sweeps of `points` F-numbers upward from `first` at
// `multiplier`; sweep c's level at point p is level(c, p).
template <class Level>
std::unique_ptr<base::Measurement> measurement(int columns, int points, float multiplier, int first,
                                               Level level) {
  auto m = std::make_unique<base::Measurement>();
  m->columns = columns;
  m->points = points;
  m->multiplier = multiplier;
  m->swstart = first;
  m->swstop = first + points - 1;
  for (int p = 0; p < points; ++p)
    for (int c = 0; c < 7; ++c) m->levels[p][c] = static_cast<unsigned char>(level(c, p));
  return m;
}

// Three sweeps from 244 Hz to 24.6 kHz (F-numbers 10 to 1009 at x32) that
// rise and fall in turn; the second has no signal at points 300 to 309.
std::unique_ptr<base::Measurement> three_sweeps() {
  return measurement(3, 1000, 32, 10, [](int c, int p) {
    if (c == 1 && p >= 300 && p < 310) return 128;
    return 150 + (c * 30 + p / 10) % 100;
  });
}

report::Mask mask_of(const std::string& text) {
  report::Mask mask;
  std::string error;
  EXPECT_TRUE(report::parse_mask(text, &mask, &error)) << error;
  return mask;
}

std::unique_ptr<xml::Element> svg_of(const report::SweepDb& db,
                                     const report::PlotOptions& options) {
  const std::string text = report::plot_svg(report::plot_scene(db, options));
  xml::Reader reader(text);
  auto root = reader.read();
  EXPECT_TRUE(root) << reader.error();
  return root;
}

// "F Hz to F Hz" of the first and last points, as the exports give them.
std::string range_text(const base::Measurement& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f Hz to %.2f Hz", report::sweep_point_hz(m, 0),
                report::sweep_point_hz(m, m.points - 1));
  return text;
}

std::string colour_text(report::PlotColour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

TEST(PlotSvg, IsXmlWithAFrameTicksAtDecadesAPathASweepAndLimitLines) {
  const auto m = three_sweeps();
  const report::SweepDb db = report::sweep_db(*m, nullptr, 0);
  const report::Mask mask =
      mask_of("upper 300 -1\nupper 20000 -1\nlower 1000 -30\nlower 9000 -30\n");
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "with a mask" : "without");
    report::PlotOptions options;
    options.title = "m.snv";
    if (masked) options.mask = &mask;
    const auto svg = svg_of(db, options);
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->name, "svg");
    EXPECT_EQ(svg->attribute("viewBox"), "0 0 800 500");
    EXPECT_EQ(svg->with_class("frame").size(), 1u);

    // The grid: 1-2-5 from 200 Hz to 50 kHz, the decades apart.
    std::set<double> decades, others;
    for (const auto* e : svg->with_class("grid decade"))
      decades.insert(std::stod(e->attribute("data-hz")));
    for (const auto* e : svg->with_class("grid")) others.insert(std::stod(e->attribute("data-hz")));
    EXPECT_EQ(decades, (std::set<double>{1000, 10000}));
    EXPECT_EQ(others, (std::set<double>{200, 500, 2000, 5000, 20000, 50000}));
    // Each decade's label stands on its line.
    for (const auto* line : svg->with_class("grid decade")) {
      const double x = plot_reading::runs(line->attribute("d"))[0][0].x;
      const std::string label = line->attribute("data-hz") == "1000" ? "1k" : "10k";
      const auto ticks = svg->find([&](const xml::Element& e) {
        return e.attribute("class") == "tick hz" && e.text == label;
      });
      ASSERT_EQ(ticks.size(), 1u) << label;
      EXPECT_NEAR(std::stod(ticks[0]->attribute("x")), x, 0.5) << label;
    }
    // The level ticks are numbers that rise up the axis.
    const auto db_ticks = svg->with_class("tick db");
    ASSERT_GE(db_ticks.size(), 3u);
    for (std::size_t i = 1; i < db_ticks.size(); ++i) {
      EXPECT_GT(std::stod(db_ticks[i]->text), std::stod(db_ticks[i - 1]->text));
      EXPECT_LT(std::stod(db_ticks[i]->attribute("y")), std::stod(db_ticks[i - 1]->attribute("y")));
    }

    const auto sweeps = svg->with_class("sweep");
    ASSERT_EQ(sweeps.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(sweeps[s]->name, "path");
      EXPECT_EQ(sweeps[s]->attribute("data-sweep"), std::to_string(s + 1));
      EXPECT_EQ(sweeps[s]->attribute("stroke"), colour_text(report::sweep_colour(s + 1)));
    }
    EXPECT_EQ(svg->with_class("limit upper").size(), masked ? 1u : 0u);
    EXPECT_EQ(svg->with_class("limit lower").size(), masked ? 1u : 0u);
    for (const auto* l :
         svg->find([](const xml::Element& e) { return e.attribute("class").starts_with("limit"); }))
      EXPECT_NE(l->attribute("stroke-dasharray"), "");

    std::vector<std::string> legend, units;
    for (const auto* t : svg->with_class("legend")) legend.push_back(t->text);
    for (const auto* t : svg->with_class("unit")) units.push_back(t->text);
    std::vector<std::string> names{"Sweep 1", "Sweep 2", "Sweep 3"};
    if (masked) names.insert(names.end(), {"upper limit", "lower limit"});
    EXPECT_EQ(legend, names);
    EXPECT_EQ(units, (std::vector<std::string>{"Frequency (Hz)", "Level (dB re full scale)"}));
    ASSERT_EQ(svg->with_class("title").size(), 1u);
    EXPECT_EQ(svg->with_class("title")[0]->text, "m.snv");
    ASSERT_EQ(svg->with_class("subtitle").size(), 1u);
    EXPECT_EQ(svg->with_class("subtitle")[0]->text, range_text(*m) + ", 3 sweeps");
  }
}

// Read by its grid lines and labels alone, each path's points are the
// sweep's frequencies and dB; it breaks where the sweep has no signal.
TEST(PlotSvg, SweepsLieWhereTheirDbSay) {
  const auto m = three_sweeps();
  for (int smoothing : {0, 6}) {
    const report::SweepDb db = report::sweep_db(*m, nullptr, smoothing);
    const auto svg = svg_of(db, {});
    ASSERT_TRUE(svg);
    const plot_reading::Axes axes = plot_reading::axes_of(*svg);
    const auto sweeps = svg->with_class("sweep");
    ASSERT_EQ(sweeps.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      const auto runs = plot_reading::runs(sweeps[s]->attribute("d"));
      ASSERT_EQ(runs.size(), s == 1 ? 2u : 1u) << "sweep " << s + 1;
      std::vector<plot_reading::Point> points;
      for (const auto& r : runs) points.insert(points.end(), r.begin(), r.end());
      std::size_t at = 0;
      for (int i = 0; i < 1000; ++i) {
        if (std::isnan(db.db[s][i])) continue;
        ASSERT_LT(at, points.size());
        EXPECT_NEAR(points[at].x, axes.x_of(db.hz[i]), 1.0) << s << " " << i;
        EXPECT_NEAR(points[at].y, axes.y_of(db.db[s][i]), 1.0) << s << " " << i;
        ++at;
      }
      EXPECT_EQ(at, points.size());
    }
  }
}

TEST(PlotSvg, LimitLinesRunThroughTheMasksPointsWithinTheAxis) {
  const auto m = three_sweeps();
  const report::SweepDb db = report::sweep_db(*m, nullptr, 0);
  // The upper line starts below the axis's 200 Hz and is cut there.
  const report::Mask mask =
      mask_of("upper 100 0\nupper 1000 -2\nupper 20000 -2\nlower 500 -40\nlower 5000 -30\n");
  report::PlotOptions options;
  options.mask = &mask;
  const auto svg = svg_of(db, options);
  ASSERT_TRUE(svg);
  const plot_reading::Axes axes = plot_reading::axes_of(*svg);
  struct Case {
    const char* kind;
    std::vector<std::pair<double, double>> points;
  } cases[] = {
      // 200 Hz is 0.301 of the way from 100 Hz to 1000 Hz on a log axis.
      {"limit upper", {{200, -2 * std::log10(2.0)}, {1000, -2}, {20000, -2}}},
      {"limit lower", {{500, -40}, {5000, -30}}},
  };
  for (const auto& c : cases) {
    const auto lines = svg->with_class(c.kind);
    ASSERT_EQ(lines.size(), 1u) << c.kind;
    const auto runs = plot_reading::runs(lines[0]->attribute("d"));
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), c.points.size()) << c.kind;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_NEAR(runs[0][i].x, axes.x_of(c.points[i].first), 1.0) << c.kind << " " << i;
      EXPECT_NEAR(runs[0][i].y, axes.y_of(c.points[i].second), 1.0) << c.kind << " " << i;
    }
  }
}

TEST(PlotSvg, NamesAndTitleAreTextAsGiven) {
  const auto m = three_sweeps();
  report::PlotOptions options;
  options.title = "a<b>&\"c\".snv";
  options.labels[1] = "Woofer <left> & \"right\"";
  options.smoothing = 3;
  options.calibration = "cal.txt";
  const auto svg = svg_of(report::sweep_db(*m, nullptr, 3), options);
  ASSERT_TRUE(svg);
  std::vector<std::string> legend;
  for (const auto* t : svg->with_class("legend")) legend.push_back(t->text);
  EXPECT_EQ(legend, (std::vector<std::string>{"Sweep 1", "Woofer <left> & \"right\"", "Sweep 3"}));
  EXPECT_EQ(svg->with_class("title")[0]->text, options.title);
  EXPECT_EQ(svg->find([](const xml::Element& e) { return e.name == "title"; })[0]->text,
            options.title);
  EXPECT_EQ(svg->with_class("subtitle")[0]->text,
            range_text(*m) + ", 3 sweeps, smoothed over 1/3 octave, less cal.txt");
}

// Names from outside as text: valid UTF-8 kept, each stretch that is not
// UTF-8 and each control character one U+FFFD.
TEST(PlotText, WellFormedWhateverTheBytes) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, text, glyphs;
  } cases[] = {
      {"plain.snv", "plain.snv", "plain.snv"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5", "???"},
      {"a\xE4\xF6"
       "b",
       "a" + r + r + "b", "a??b"},
      {"\xC0\xAF", r + r, "??"},                    // an overlong '/'
      {"\xED\xA0\x80", r + r + r, "???"},           // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r, "????"},  // past U+10FFFF
      {"cut\xE2\x82", "cut" + r, "cut?"},           // one stretch cut off
      {"\xE2\x82x", r + "x", "?x"},
      {std::string("n\0l\x01\t\n\r\x7F", 8), "n" + r + "l" + r + r + r + r + r, "n?l?????"},
      {"\xC2\x85\xC2\xA0", r + "\xC2\xA0", "??"},  // C1's NEL; no-break space kept
      {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r, "??"},
      {"a\xE2\x80\xA6"
       "b",
       "a\xE2\x80\xA6"
       "b",
       "a...b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report::plot_text(c.bytes), c.text) << c.text;
    EXPECT_EQ(report::plot_text(report::plot_text(c.bytes)), c.text) << "again, the same";
    EXPECT_EQ(report::plot_glyphs(report::plot_text(c.bytes)), c.glyphs) << c.text;
  }
}

// A text too wide loses characters from its middle for an ellipsis, and
// then fits; one that fits stays as it is.
TEST(PlotText, FitShortensInTheMiddle) {
  const std::string name = std::string(60, 'a') + "\xC3\xA4" + std::string(60, 'b') + ".snv";
  EXPECT_EQ(report::plot_fit("m.snv", 18, 100), "m.snv");
  for (double width : {700.0, 300.0, 80.0, 10.0}) {
    SCOPED_TRACE(width);
    const std::string fit = report::plot_fit(name, 18, width);
    EXPECT_LE(report::plot_text_width(fit, 18),
              std::max(width, report::plot_text_width("\xE2\x80\xA6", 18)));
    const std::size_t at = fit.find("\xE2\x80\xA6");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(fit, report::plot_text(fit)) << "no character cut in two";
    EXPECT_TRUE(name.starts_with(fit.substr(0, at)));
    EXPECT_TRUE(name.ends_with(fit.substr(at + 3)));
    // Head and tail keep about as many characters each.
    const std::size_t head = at, tail = fit.size() - at - 3;
    EXPECT_LE(head, tail + 3);
    EXPECT_LE(tail, head + 3);
  }
}

TEST(PlotAxes, TheSweepsRangeOutToTheGridAndTheirLevelsToItsSteps) {
  struct Case {
    int points;
    float multiplier;
    int first, level_low, level_high;
    double hz_low, hz_high, db_low, db_high;
  } cases[] = {
      // 76.26 to 77.78 Hz: less than a 1-2-5 step, so whole steps of 10.
      // A sweep that tops out at 0 dB, full scale, has its top there: the
      // level axis ends on the grid lines at or beyond the data.
      {3, 1, 100, 191, 255, 50, 100, -7, 0},
      {1000, 32, 10, 129, 255, 200, 50000, -50, 0},
      // -6.09 to -2.08 dB: 4 dB, in 1 dB steps.
      {1000, 32, 10, 191, 228, 200, 50000, -7, -2},
      // 0.38 Hz up: below 1 Hz.
      {1000, 0.5f, 1, 140, 141, 0.2, 500, -23, -18},
      // One point at 50.3 Hz, flat: 4 dB about its level.
      {1, 1, 66, 200, 200, 50, 100, -7, -3},
  };
  for (const auto& c : cases) {
    const auto m = measurement(1, c.points, c.multiplier, c.first,
                               [&](int, int p) { return p % 2 ? c.level_high : c.level_low; });
    const report::PlotAxes a = report::plot_axes(report::sweep_db(*m, nullptr, 0), {});
    EXPECT_NEAR(a.hz_low, c.hz_low, 1e-9) << c.first;
    EXPECT_NEAR(a.hz_high, c.hz_high, 1e-9) << c.first;
    if (c.points > 1) {
      EXPECT_NEAR(a.db_low, c.db_low, 1e-9) << c.first;
      EXPECT_NEAR(a.db_high, c.db_high, 1e-9) << c.first;
    }
    EXPECT_LE(a.x_of(report::sweep_point_hz(*m, 0)),
              a.x_of(report::sweep_point_hz(*m, c.points - 1)));
    EXPECT_GE(a.x_of(report::sweep_point_hz(*m, 0)), a.left - 1e-9);
    EXPECT_LE(a.x_of(report::sweep_point_hz(*m, c.points - 1)), a.right + 1e-9);
  }
}

// Seven flat sweeps at levels apart: each one's colour lies on its dB's
// row all along, and the rows between hold none of them.
TEST(PlotPng, SweepColoursWhereTheDbSay) {
  const int levels[7] = {255, 226, 201, 180, 161, 148, 138};
  const auto m = measurement(7, 1000, 8, 24, [&](int c, int) { return levels[c]; });
  const report::SweepDb db = report::sweep_db(*m, nullptr, 0);
  report::PlotOptions options;
  options.title = "seven.snv";
  const report::PlotScene scene = report::plot_scene(db, options);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(report::plot_png(scene, &bytes), "");
  base::RgbImage image;
  ASSERT_EQ(base::decode_rgb_png(bytes, &image), "");
  EXPECT_EQ(image.width, 1600);
  EXPECT_EQ(image.height, 1000);

  const report::PlotAxes a = report::plot_axes(db, options);
  auto is = [&](int x, int y, report::PlotColour c) {
    const std::uint8_t* p = image.at(x, y);
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
  };
  for (int s = 0; s < 7; ++s) {
    const report::PlotColour colour = report::sweep_colour(s + 1);
    for (int i : {5, 250, 500, 750, 994}) {
      const int x = static_cast<int>(a.x_of(db.hz[i]) * report::kPlotPngScale);
      const int y = static_cast<int>(a.y_of(db.db[s][i]) * report::kPlotPngScale);
      EXPECT_TRUE(is(x, y, colour)) << "sweep " << s + 1 << " point " << i;
      // Halfway to the next sweep down, no sweep's colour.
      if (s < 6) {
        const int below =
            (y + static_cast<int>(a.y_of(db.db[s + 1][i]) * report::kPlotPngScale)) / 2;
        for (int k = 1; k <= 7; ++k)
          EXPECT_FALSE(is(x, below, report::sweep_colour(k))) << s << " " << i << " " << k;
      }
    }
  }
  // The title's strokes are drawn, white, above the plotting area.
  int title = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 0; x < image.width; ++x) title += is(x, y, {0xFF, 0xFF, 0xFF});
  EXPECT_GT(title, 100);
}

}  // namespace
