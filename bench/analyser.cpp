// What the measuring sweeps cost: the reference sweep (F7, 998 F-numbers)
// and a multi-sweep (Alt-M, one pass over 400 F-numbers) run headless from
// the program's start-up state, the digitizer hearing the FM chip through
// the loopback. Reported: device time over wall time (how much faster than
// real time), and the wall time over rendering the same device time with the
// raw chip synthesis in the same run (the synthesis is the floor: the
// loopback needs every sample).
#include <benchmark/benchmark.h>

#include <chrono>

extern "C" {
#include <nukedopl.h>
}

#include "app/correct.h"
#include "app/graph.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/reset.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "base/event.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace {

constexpr int kRate = pc::kLineOutRate;

// The program as start-up leaves it, headless.
struct Program {
  Program() : machine(config()), current(machine) {
    app::reset_modules();
    toolkit::xv_init(0, 9);
    app::init_sound();
    app::build_windows();
    toolkit::open_window(app::frame1);
  }
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.headless = true;
    return c;
  }
  pc::Machine machine;
  pc::CurrentMachine current;
};

// The seconds the raw synthesis takes for `samples` of a sounding voice.
double raw_render(std::int64_t samples) {
  opl3_chip chip;
  OPL3_Reset(&chip, kRate);
  const std::pair<int, int> regs[] = {{0x01, 0x20}, {0xC0, 0x01}, {0x20, 0x24}, {0x23, 0x24},
                                      {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F},
                                      {0xA0, 0x41}, {0xB0, 0x3E}};
  for (auto [r, v] : regs) OPL3_WriteReg(&chip, static_cast<Bit16u>(r), static_cast<Bit8u>(v));
  Bit16s frame[2];
  const auto t0 = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < samples; ++i) {
    OPL3_Generate(&chip, frame);
    benchmark::DoNotOptimize(frame[0]);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `sweep` once a benchmark iteration on a fresh program and reports
// the ratios; a key is waiting from the start, so a repeated sweep ends
// after its first pass.
template <class Sweep>
void measure(benchmark::State& state, Sweep sweep, bool key_waiting) {
  double wall = 0, raw = 0, device = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Program p;
    if (key_waiting) p.machine.keyboard().on_event(base::KeyStroke{base::Key::Character, U'x'});
    const pc::Nanos d0 = p.machine.clock().now();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    sweep();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    const double device_s = static_cast<double>(p.machine.clock().now() - d0) / pc::kSecond;
    wall += seconds;
    device += device_s;
    raw += raw_render(static_cast<std::int64_t>(device_s * kRate));
    state.ResumeTiming();
  }
  state.counters["device_s"] = device / static_cast<double>(state.iterations());
  state.counters["faster_than_real_time"] = device / wall;
  state.counters["over_raw_synthesis"] = wall / raw;
}

void BM_ReferenceSweep(benchmark::State& state) {
  measure(
      state, [] { app::swcor(); }, false);
}
BENCHMARK(BM_ReferenceSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MultiSweepPass(benchmark::State& state) {
  measure(
      state,
      [] {
        app::swstart = 300;
        app::swstop = 700;
        app::meetmul();
      },
      true);
}
BENCHMARK(BM_MultiSweepPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
