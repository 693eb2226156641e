/*
 * Turns a request to plot or check a measurement into picture bytes or verdict lines, with a
 * status code and an error line for what cannot be done. Both runs load the measurement,
 * calibration and mask through one shared reader, then the detector readings, and derive from them
 * a table of values by sweep and point. A plot passes that table and its options to the scene
 * layout, and the scene to the SVG or the PNG writer. A check judges the chosen sweeps against the
 * mask and hands over its text only once all of them are done.
 */
#include "report/plot_export.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/companion.h"
#include "base/measurement.h"
#include "report/export.h"
#include "report/mask.h"
#include "report/plot.h"
#include "report/plot_png.h"
#include "report/plot_svg.h"
#include "report/sweep_db.h"

namespace report {

namespace {

// What a plot or a check reads: the measurement, as the exports give it.
struct Inputs {
  std::unique_ptr<base::Measurement> m = std::make_unique<base::Measurement>();
  MicCal cal;
  // Tells a calibration that was read from the default one left in place when no path was given;
  // callers pass `cal` on only when this is set.
  bool calibrated = false;
  Mask mask;
  bool masked = false;
};

bool read_inputs(const std::string& file, const std::string& mic_cal, const std::string& limits,
                 Inputs* in, std::string* error) {
  // The measurement comes first, so with several bad files the error is the one about it.
  if (!base::read_measurement(file, in->m.get(), error)) return false;
  in->calibrated = !mic_cal.empty();
  if (in->calibrated && !read_mic_cal(mic_cal, &in->cal, error)) return false;
  in->masked = !limits.empty();
  return !in->masked || read_mask(limits, &in->mask, error);
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // "data/amp.x" gives "amp.x"; a path without a slash comes back whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* quantity_name(Quantity q) {
  switch (q) {
    case Quantity::Phase:
      return "phase";
    case Quantity::Thd:
      return "THD";
    case Quantity::Noise:
      return "noise";
    case Quantity::Level:
      break;
  }
  return "level";
}

// Where each sweep's points were read before the device had settled.
std::vector<std::vector<bool>> unsettled_points(const base::Measurement& m,
                                                const Readings& readings) {
  // A row for each column in use, so row 0 is sweep 1, the indexing that PlotOptions::unsettled
  // expects.
  std::vector<std::vector<bool>> out(static_cast<std::size_t>(columns_in_use(m)));
  for (std::size_t c = 0; c < out.size(); ++c)
    for (int p = 0; p < m.points; ++p) {
      const base::PointReading* r = readings.at(static_cast<int>(c), p);
      // A point without a reading is left unmarked; only a reading that says it had not settled
      // sets the flag.
      out[c].push_back(r && !r->settled);
    }
  return out;
}

bool any_value(const SweepDb& db) {
  for (const auto& sweep : db.db)
    for (double v : sweep)
      if (std::isfinite(v)) return true;
  return false;
}

// A sweep's THD where the readings have it, and the frequencies of those
// points: what a thd line judges.
void thd_points(const SweepDb& thd, std::size_t sweep, std::vector<double>* hz,
                std::vector<double>* db) {
  // Both vectors grow together, so an index means the same point in each. With values at 100 and
  // 400 Hz and a gap at 200 Hz, hz becomes {100, 400}. The values are appended, so the caller
  // passes empty vectors.
  for (std::size_t i = 0; i < thd.hz.size(); ++i)
    if (std::isfinite(thd.db[sweep][i])) {
      hz->push_back(thd.hz[i]);
      db->push_back(thd.db[sweep][i]);
    }
}

}  // namespace

int run_plot(const PlotRequest& request, std::string* bytes, std::string* error) {
  Inputs in;
  if (!read_inputs(request.file, request.mic_cal, request.limits, &in, error)) return 1;
  const Readings readings = load_readings(request.file, request.detector);
  const MicCal* cal = in.calibrated ? &in.cal : nullptr;
  const bool level = request.quantity == Quantity::Level;
  const SweepDb db = level ? sweep_db(*in.m, cal, request.smoothing, &readings)
                           : sweep_readings(*in.m, readings, request.quantity, request.smoothing);
  // Without this test a quantity that has no readings would go on to the layout with nothing to
  // draw. One finite value in one sweep is enough to go on.
  if (!level && !any_value(db)) {
    *error = request.file + ": no " + quantity_name(request.quantity) +
             " to plot: it has no detector readings of it (" + base::companion_path(request.file) +
             ")";
    return 1;
  }
  // Declared outside the branch because options keeps a pointer to it, which has to stay valid
  // until plot_scene has run.
  SweepDb floor;
  PlotOptions options;
  if (request.quantity == Quantity::Thd) {
    floor = sweep_readings(*in.m, readings, Quantity::Thd, request.smoothing, true);
    options.floor = &floor;
  }
  options.quantity = request.quantity;
  options.unsettled = unsettled_points(*in.m, readings);
  // The graph window titles a loaded file with its name.
  options.title = base_name(request.file);
  options.labels = request.labels;
  options.mask = in.masked ? &in.mask : nullptr;
  options.smoothing = request.smoothing;
  if (in.calibrated) options.calibration = base_name(request.mic_cal);
  const PlotScene scene = plot_scene(db, options);
  if (request.format == PlotRequest::Format::Svg) {
    *bytes = plot_svg(scene);
    return 0;
  }
  std::vector<std::uint8_t> png;
  // An empty string means success. On failure *bytes is left as the caller had it.
  if (const std::string why = plot_png(scene, &png); !why.empty()) {
    *error = request.file + ": " + why;
    return 1;
  }
  bytes->assign(png.begin(), png.end());
  return 0;
}

int run_check(const CheckRequest& request, std::string* text, std::string* error) {
  Inputs in;
  // 2 and not 1, because 1 from this run means that a sweep failed the mask.
  if (!read_inputs(request.file, request.mic_cal, request.limits, &in, error)) return 2;
  const int columns = columns_in_use(*in.m);
  // Keeps the table index below within the stored sweeps: sweep 4 of a file with 3 ends here,
  // while 0 passes and selects every one.
  if (request.sweep > columns) {
    *error = request.file + ": no sweep " + std::to_string(request.sweep) + " (it holds " +
             std::to_string(columns) + ")";
    return 2;
  }
  const Readings readings = load_readings(request.file, request.detector);
  const SweepDb db =
      sweep_db(*in.m, in.calibrated ? &in.cal : nullptr, request.smoothing, &readings);
  const SweepDb thd = sweep_readings(*in.m, readings, Quantity::Thd, request.smoothing);
  // A mask with thd lines alone gets no level verdicts.
  const bool level = !in.mask.upper.empty() || !in.mask.lower.empty();
  const Mask thd_limit = thd_mask(in.mask);
  // Goes from 0 to 1 and never back, so a later pass cannot hide an earlier failure.
  int status = 0;
  std::string out;
  for (int s = 1; s <= columns; ++s) {
    if (request.sweep != 0 && s != request.sweep) continue;
    const auto c = static_cast<std::size_t>(s - 1);
    if (level) {
      const Verdict v = check_sweep(in.mask, db.hz, db.db[c]);
      if (!v.pass) status = 1;
      out += verdict_text(s, v, in.mask) + "\n";
    }
    if (in.mask.thd.empty()) continue;
    std::vector<double> hz, values;
    thd_points(thd, c, &hz, &values);
    const Verdict v = check_sweep(thd_limit, hz, values);
    // With no point judged there is no verdict to give, so the run ends as an error. The lines
    // gathered so far for other sweeps are dropped with it.
    if (!v.checked) {
      *error = request.file + ": sweep " + std::to_string(s) +
               " has no THD readings within the mask's thd lines to check";
      return 2;
    }
    if (!v.pass) status = 1;
    out += verdict_text(s, v, thd_limit, true) + "\n";
  }
  *text = std::move(out);
  return status;
}

}  // namespace report
