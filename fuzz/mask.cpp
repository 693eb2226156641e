// Limit masks come from outside: whatever the bytes, the parser either
// refuses them (by a line that is one of the file's, or for the whole file)
// and leaves the mask as it was, or gives limits at two frequencies or more,
// rising but for steps (two points at one frequency, never three), each
// step's frequency judged against its stricter level, the upper never
// below the lower. A sweep that runs on
// its limits then passes, one a dB above the upper fails, and the plot of
// such a sweep draws the limits inside its frame; a THD on the thd line
// passes too, one a dB above fails.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "report/mask.h"
#include "report/plot.h"
#include "report/sweep_db.h"
#include "target.h"

namespace {

using fuzz::check;

void check_limit(const report::Limit& limit) {
  const auto& p = limit.points;
  check(p.hz.size() == p.db.size());
  check(p.hz.empty() || p.hz.front() < p.hz.back());
  for (std::size_t i = 0; i < p.hz.size(); ++i) {
    check(std::isfinite(p.hz[i]) && p.hz[i] > 0 && (i == 0 || p.hz[i] >= p.hz[i - 1]));
    check(i < 2 || p.hz[i] > p.hz[i - 2]);
    check(std::isfinite(p.db[i]) && std::fabs(p.db[i]) <= report::kMicCalMaxDb);
    const bool step_before = i > 0 && p.hz[i - 1] == p.hz[i];
    const bool step_after = i + 1 < p.hz.size() && p.hz[i + 1] == p.hz[i];
    if (!step_before && !step_after) {
      check(report::limit_db(limit, p.hz[i]) == p.db[i]);
    } else {
      const double other = p.db[step_before ? i - 1 : i + 1];
      const double stricter = limit.upper ? std::min(p.db[i], other) : std::max(p.db[i], other);
      check(report::limit_db(limit, p.hz[i]) == stricter);
    }
  }
  if (!p.hz.empty()) {
    check(!report::limit_db(limit, p.hz.front() / 2));
    check(!report::limit_db(limit, p.hz.back() * 2));
  }
}

// A sweep at the frequencies of `limit`'s points and between them on a log
// axis.
std::vector<double> sweep_along(std::initializer_list<const report::Limit*> limits) {
  std::vector<double> hz;
  for (const report::Limit* kind : limits)
    for (std::size_t i = 0; i < kind->points.hz.size(); ++i) {
      hz.push_back(kind->points.hz[i]);
      // Not within a step: the product of the roots need not be its frequency.
      if (i > 0 && kind->points.hz[i - 1] < kind->points.hz[i])
        hz.push_back(std::sqrt(kind->points.hz[i - 1]) * std::sqrt(kind->points.hz[i]));
    }
  std::sort(hz.begin(), hz.end());
  hz.erase(std::unique(hz.begin(), hz.end()), hz.end());
  return hz;
}

// The plot of `on` at `hz` keeps its limit lines within its frame, for the
// points a measurement file can hold: 0.38 Hz to 25 kHz.
void check_plot(const report::Mask& mask, report::Quantity quantity, const std::vector<double>& hz,
                const std::vector<double>& on) {
  report::SweepDb db;
  db.db.emplace_back();
  for (std::size_t i = 0; i < hz.size(); ++i)
    if (hz[i] >= 0.38 && hz[i] <= 25000) {
      db.hz.push_back(hz[i]);
      db.db[0].push_back(on[i]);
    }
  if (db.hz.empty()) return;
  report::PlotOptions options;
  options.mask = &mask;
  options.quantity = quantity;
  const report::PlotScene scene = report::plot_scene(db, options);
  const report::PlotAxes axes = report::plot_axes(db, options);
  for (const report::PlotLine& line : scene.lines) {
    if (!line.kind.starts_with("limit")) continue;
    for (const auto& run : line.runs)
      for (const report::PlotPoint& p : run) {
        check(p.x >= axes.left - 1e-6 && p.x <= axes.right + 1e-6);
        check(p.y >= axes.top - 1e-6 && p.y <= axes.bottom + 1e-6);
      }
  }
}

// The thd line judged as an upper limit of its own.
void check_thd(const report::Mask& mask) {
  const report::Mask thd = report::thd_mask(mask);
  const std::vector<double> hz = sweep_along({&mask.thd});
  std::vector<double> on, above;
  for (double f : hz) {
    const auto limit = report::limit_db(mask.thd, f);
    check(limit.has_value());
    on.push_back(*limit);
    above.push_back(*limit + 1.0);
  }
  const report::Verdict pass = report::check_sweep(thd, hz, on);
  check(pass.checked && pass.pass);
  const report::Verdict fail = report::check_sweep(thd, hz, above);
  check(fail.checked && !fail.pass && std::fabs(fail.by - 1.0) < 0.011);
  check(report::verdict_text(1, fail, thd, true).find("the THD limit") != std::string::npos);
  check_plot(mask, report::Quantity::Thd, hz, on);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  report::Mask mask;
  mask.upper.points = {{1.0, 2.0}, {3.0, 4.0}};
  std::string error;
  if (!report::parse_mask(text, &mask, &error)) {
    check(mask.upper.points.hz == std::vector<double>{1.0, 2.0} && mask.lower.empty() &&
          mask.thd.empty());
    if (error.starts_with("line ")) {
      const long line = std::stol(error.substr(5));
      const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
      check(line >= 1 && line <= lines && error.find(": ", 5) != std::string::npos);
    } else {
      check(error == "no upper, lower or thd lines" ||
            error.starts_with("the upper line runs below the lower at "));
    }
    return 0;
  }
  check(!mask.upper.empty() || !mask.lower.empty() || !mask.thd.empty());
  check_limit(mask.upper);
  check_limit(mask.lower);
  check_limit(mask.thd);
  if (!mask.thd.empty()) check_thd(mask);
  if (mask.upper.empty() && mask.lower.empty()) return 0;

  // A sweep on the limits, at their points and between them on a log axis.
  const std::vector<double> hz = sweep_along({&mask.upper, &mask.lower});
  std::vector<double> on(hz.size()), above(hz.size());
  bool upper_holds = false;
  for (std::size_t i = 0; i < hz.size(); ++i) {
    const auto up = report::limit_db(mask.upper, hz[i]), low = report::limit_db(mask.lower, hz[i]);
    check(up || low);
    check(!up || !low || *up >= *low - 1e-9);
    on[i] = up ? *up : *low;
    above[i] = on[i] + (up ? 1.0 : 0.0);
    upper_holds = upper_holds || up.has_value();
  }
  const report::Verdict pass = report::check_sweep(mask, hz, on);
  check(pass.checked && pass.pass && pass.outside == 0);
  const report::Verdict fail = report::check_sweep(mask, hz, above);
  check(fail.checked && fail.pass == !upper_holds);
  if (upper_holds) check(fail.upper && std::fabs(fail.by - 1.0) < 0.011);
  check(!report::verdict_text(1, fail, mask).empty());

  check_plot(mask, report::Quantity::Level, hz, on);
  return 0;
}
