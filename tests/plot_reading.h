// Reading a plot back as its reader would: the SVG's paths as points, and
// where its axes put a frequency and a dB, judged from the grid lines and
// the tick labels alone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "xml_reader.h"

namespace plot_reading {

struct Point {
  double x = 0, y = 0;
};

// The runs of a path's "d": M starts one, L adds a point, "h0" (a dot)
// repeats the last.
inline std::vector<std::vector<Point>> runs(const std::string& d) {
  std::vector<std::vector<Point>> out;
  const char* p = d.c_str();
  while (*p) {
    const char command = *p++;
    char* end = nullptr;
    if (command == 'h') {
      std::strtod(p, &end);
      p = end;
      out.back().push_back(out.back().back());
      continue;
    }
    const double x = std::strtod(p, &end);
    p = end;
    const double y = std::strtod(p, &end);
    p = end;
    if (command == 'M') out.emplace_back();
    out.back().push_back({x, y});
  }
  return out;
}

// The axes as the SVG draws them: a dB from the level grid lines' labels,
// a frequency from the lines at two decades.
struct Axes {
  double y0 = 0, db0 = 0, y_per_db = 0;      // y = y0 + (db - db0) * y_per_db
  double x0 = 0, hz0 = 1, x_per_decade = 0;  // x = x0 + log10(hz / hz0) * x_per_decade

  double y_of(double db) const { return y0 + (db - db0) * y_per_db; }
  double x_of(double hz) const { return x0 + std::log10(hz / hz0) * x_per_decade; }
};

// Two "tick db" labels and two decade grid lines fix the axes; the test
// fails when the drawing has fewer.
inline Axes axes_of(const xml::Element& svg) {
  Axes a;
  const auto db_ticks = svg.with_class("tick db");
  const auto db_lines = svg.with_class("grid db");
  EXPECT_GE(db_ticks.size(), 2u);
  EXPECT_EQ(db_ticks.size(), db_lines.size());
  if (db_ticks.size() >= 2 && db_lines.size() == db_ticks.size()) {
    // A label stands beside its line, its baseline a little below it.
    auto line_y = [&](std::size_t i) { return runs(db_lines[i]->attribute("d"))[0][0].y; };
    const double v0 = std::stod(db_ticks.front()->text), v1 = std::stod(db_ticks.back()->text);
    const double y0 = line_y(0), y1 = line_y(db_ticks.size() - 1);
    a.y0 = y0;
    a.db0 = v0;
    a.y_per_db = (y1 - y0) / (v1 - v0);
  }
  const auto decades = svg.with_class("grid decade");
  EXPECT_GE(decades.size(), 2u);
  if (decades.size() >= 2) {
    const double hz0 = std::stod(decades.front()->attribute("data-hz"));
    const double hz1 = std::stod(decades.back()->attribute("data-hz"));
    const double x0 = runs(decades.front()->attribute("d"))[0][0].x;
    const double x1 = runs(decades.back()->attribute("d"))[0][0].x;
    a.x0 = x0;
    a.hz0 = hz0;
    a.x_per_decade = (x1 - x0) / std::log10(hz1 / hz0);
  }
  return a;
}

}  // namespace plot_reading
