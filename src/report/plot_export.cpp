#include "report/plot_export.h"

#include <memory>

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
  bool calibrated = false;
  Mask mask;
  bool masked = false;
};

bool read_inputs(const std::string& file, const std::string& mic_cal, const std::string& limits,
                 Inputs* in, std::string* error) {
  if (!base::read_measurement(file, in->m.get(), error)) return false;
  in->calibrated = !mic_cal.empty();
  if (in->calibrated && !read_mic_cal(mic_cal, &in->cal, error)) return false;
  in->masked = !limits.empty();
  return !in->masked || read_mask(limits, &in->mask, error);
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int run_plot(const PlotRequest& request, std::string* bytes, std::string* error) {
  Inputs in;
  if (!read_inputs(request.file, request.mic_cal, request.limits, &in, error)) return 1;
  const SweepDb db = sweep_db(*in.m, in.calibrated ? &in.cal : nullptr, request.smoothing);
  PlotOptions options;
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
  if (const std::string why = plot_png(scene, &png); !why.empty()) {
    *error = request.file + ": " + why;
    return 1;
  }
  bytes->assign(png.begin(), png.end());
  return 0;
}

int run_check(const CheckRequest& request, std::string* text, std::string* error) {
  Inputs in;
  if (!read_inputs(request.file, request.mic_cal, request.limits, &in, error)) return 2;
  const int columns = columns_in_use(*in.m);
  if (request.sweep > columns) {
    *error = request.file + ": no sweep " + std::to_string(request.sweep) + " (it holds " +
             std::to_string(columns) + ")";
    return 2;
  }
  const SweepDb db = sweep_db(*in.m, in.calibrated ? &in.cal : nullptr, request.smoothing);
  int status = 0;
  std::string out;
  for (int s = 1; s <= columns; ++s) {
    if (request.sweep != 0 && s != request.sweep) continue;
    const Verdict v = check_sweep(in.mask, db.hz, db.db[static_cast<std::size_t>(s - 1)]);
    if (!v.pass) status = 1;
    out += verdict_text(s, v, in.mask) + "\n";
  }
  *text = std::move(out);
  return status;
}

}  // namespace report
