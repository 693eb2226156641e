// What the sine fit costs: the accumulator per sample with five harmonics,
// and a whole window's fit (accumulation, the solve and its condition
// check) at the detector's short and long windows. Anchors: the same
// samples' basis from std::cos and std::sin per sample and harmonic (what
// the rotation spares), and the accumulation alone (what the solve adds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "anchor.h"
#include "base/sine_fit.h"

namespace {

constexpr double kRate = 48000, kTone = 1234.5;

std::vector<double> tone(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = 0.8 * std::cos(2 * std::numbers::pi * kTone * i / kRate) + 0.01 * std::sin(i * 0.37);
  return x;
}

// The basis by the library's trigonometry: ten calls a sample.
double trig_basis_seconds(const std::vector<double>& x) {
  return anchor::seconds_per_call([&] {
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      for (int k = 1; k <= base::kMaxHarmonics; ++k) {
        const double w = 2 * std::numbers::pi * k * kTone * i / kRate;
        sum += x[i] * std::cos(w) + x[i] * std::sin(w);
      }
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_AccumulatorPerSample(benchmark::State& state) {
  const std::vector<double> x = tone(4800);
  base::SineFitter fitter({kTone, kRate});
  const anchor::Clock::time_point t0 = anchor::Clock::now();
  for (auto _ : state) {
    fitter.add(x);
    benchmark::ClobberMemory();
  }
  const double per_block = anchor::seconds_per_iteration(state, t0);
  benchmark::DoNotOptimize(fitter.fit());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
  state.counters["ns_per_sample"] = per_block / x.size() * 1e9;
  state.counters["realtime_x_at_192k"] = x.size() / per_block / 192000;
  state.counters["over_trig_basis"] = per_block / trig_basis_seconds(x);
}
BENCHMARK(BM_AccumulatorPerSample);

void BM_WindowFit(benchmark::State& state) {
  const std::vector<double> x = tone(static_cast<std::size_t>(state.range(0)));
  const anchor::Clock::time_point t0 = anchor::Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(base::fit_sine(x, {kTone, kRate}));
  const double per_window = anchor::seconds_per_iteration(state, t0);
  const double accumulation = anchor::seconds_per_call([&] {
    base::SineFitter fitter({kTone, kRate});
    fitter.add(x);
    benchmark::DoNotOptimize(fitter.samples());
  });
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
  state.counters["us_per_window"] = per_window * 1e6;
  state.counters["ns_per_sample"] = per_window / x.size() * 1e9;
  state.counters["over_accumulation"] = per_window / accumulation;
}
BENCHMARK(BM_WindowFit)->Arg(150)->Arg(2500);

}  // namespace
