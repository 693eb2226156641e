// What a plot of a full measurement file costs: seven sweeps of 1000 points
// as a PNG (the scene laid out, drawn by the rasteriser at 1600 x 1000 and
// encoded) and as SVG text, the levels smoothed over 1/3 octave first or
// not. Reported: milliseconds a plot (the aim: well under a second), and
// for the PNG the time over encoding the finished picture alone, timed in
// the same run (the encoding is the floor: every pixel must be written).
#include <benchmark/benchmark.h>

#include <memory>

#include "anchor.h"
#include "app/files.h"
#include "base/rgb_png.h"
#include "report/plot.h"
#include "report/plot_png.h"
#include "report/plot_svg.h"
#include "report/sweep_db.h"

namespace {

// Seven sweeps of 1000 F-numbers at x4, each a response that rises and
// falls with the fine ripple of a real measurement: traces that cross the
// plot many times, the rasteriser's hard case.
std::unique_ptr<app::Measurement> full_file() {
  auto m = std::make_unique<app::Measurement>();
  m->columns = 7;
  m->points = 1000;
  m->multiplier = 4;
  m->swstart = 24;
  m->swstop = 1023;
  unsigned noise = 12345;
  for (int p = 0; p < 1000; ++p)
    for (int c = 0; c < 7; ++c) {
      noise = noise * 1103515245u + 12345u;
      const int shape = 200 + (p % 250 < 125 ? p % 125 : 125 - p % 125) / 3 - 12 * c;
      m->levels[p][c] = static_cast<unsigned char>(shape + static_cast<int>(noise >> 28) - 8);
    }
  return m;
}

void BM_PlotPng(benchmark::State& state) {
  const auto m = full_file();
  const int smoothing = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> bytes;
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    const report::SweepDb db = report::sweep_db(*m, nullptr, smoothing);
    report::PlotOptions options;
    options.title = "bench.snv";
    options.smoothing = smoothing;
    if (!report::plot_png(report::plot_scene(db, options), &bytes).empty())
      state.SkipWithError("no PNG");
    benchmark::DoNotOptimize(bytes.data());
  }
  const double plot_s = anchor::seconds_per_iteration(state, t0);
  const base::RgbImage picture =
      report::plot_picture(report::plot_scene(report::sweep_db(*m, nullptr, smoothing), {}));
  const double encode_s = anchor::seconds_per_call([&] {
    base::encode_rgb_png(picture, "bench.snv", &bytes);
    benchmark::DoNotOptimize(bytes.data());
  });
  state.counters["plot_ms"] = plot_s * 1e3;
  state.counters["over_png_encode"] = plot_s / encode_s;
  state.counters["png_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PlotPng)
    ->ArgName("smooth")
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PlotSvg(benchmark::State& state) {
  const auto m = full_file();
  const int smoothing = static_cast<int>(state.range(0));
  std::string text;
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    const report::SweepDb db = report::sweep_db(*m, nullptr, smoothing);
    text = report::plot_svg(report::plot_scene(db, {}));
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["plot_ms"] = anchor::seconds_per_iteration(state, t0) * 1e3;
  state.counters["svg_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PlotSvg)
    ->ArgName("smooth")
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
