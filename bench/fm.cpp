// The FM chip's render speed and what our device model costs on top of the
// raw synthesis. Real-time factors are seconds of sound per second of CPU;
// the overhead compares the same device time rendered both ways in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

extern "C" {
#include <nukedopl.h>
}

#include "anchor.h"
#include "app/sonovia.h"
#include "fm/fmdrv.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

constexpr int kRate = pc::kLineOutRate;

struct NullSink final : pc::SampleSink {
  void consume(std::int64_t, const std::int16_t* s, std::size_t n) override {
    if (n) last = s[n - 1];
    count += n;
  }
  std::int16_t last = 0;
  std::size_t count = 0;
};

// The chip as start-up leaves voice 1, keyed on, straight through the API.
void raw_start_tone(opl3_chip& chip) {
  OPL3_Reset(&chip, kRate);
  const std::pair<int, int> regs[] = {{0x01, 0x20}, {0xBD, 0xC0}, {0xC0, 0x01}, {0x20, 0x24},
                                      {0x23, 0x24}, {0x40, 0x00}, {0x43, 0x00}, {0x60, 0xF0},
                                      {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xE0, 0x00},
                                      {0xE3, 0x00}, {0xA0, 0x41}, {0xB0, 0x2A}};
  for (auto [r, v] : regs) OPL3_WriteReg(&chip, static_cast<Bit16u>(r), static_cast<Bit8u>(v));
}

// One second of sound, raw: a steady tone, or a sweep with a new F-number
// every millisecond (the fastest the program sweeps with no hold time).
double raw_second(opl3_chip& chip, bool sweep) {
  const auto t0 = std::chrono::steady_clock::now();
  Bit16s frame[2];
  std::int64_t next_step = 0;
  unsigned fnum = 300;
  for (std::int64_t i = 0; i < kRate; ++i) {
    if (sweep && i == next_step) {
      fnum = fnum >= 1000 ? 300 : fnum + 1;
      OPL3_WriteReg(&chip, 0xA0, static_cast<Bit8u>(fnum & 0xFF));
      OPL3_WriteReg(&chip, 0xB0, static_cast<Bit8u>(0x28 | (fnum >> 8)));
      next_step += kRate / 1000;
    }
    OPL3_Generate(&chip, frame);
    benchmark::DoNotOptimize(frame[0]);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same second through the machine: driver, port bus, chip model, line
// out rendered at service points.
double model_second(bool sweep) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!sweep) {
    pc::delay(1000);
  } else {
    // Steps start on whole milliseconds, so the second is a second of device
    // time although each step's writes take 88 us of bus time.
    pc::Machine& m = pc::current();
    const pc::Nanos start = m.clock().now();
    unsigned fnum = 300;
    for (int ms = 1; ms <= 1000; ++ms) {
      fnum = fnum >= 1000 ? 300 : fnum + 1;
      fm::SetFreq(1, fnum);
      m.wait_until(start + ms * pc::kMillisecond);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A machine whose voice 1 plays the start-up tone into a sink that only
// counts, the way the model is measured.
struct ToneMachine {
  ToneMachine() : current(machine) {
    machine.audio().line_out().add_sink(sink);
    app::init_sound();
    fm::KeyOn(1);
  }
  ~ToneMachine() { machine.audio().line_out().remove_sink(sink); }
  pc::Machine machine;
  pc::CurrentMachine current;
  NullSink sink;
};

void BM_RawNuked(benchmark::State& state) {
  opl3_chip chip;
  raw_start_tone(chip);
  double cpu = 0;
  for (auto _ : state) cpu += raw_second(chip, state.range(0) != 0);
  state.counters["realtime_x"] = state.iterations() / cpu;
  state.counters["cpu_percent"] = 100 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RawNuked)->Arg(0)->Arg(1)->ArgName("sweep")->Unit(benchmark::kMillisecond);

// The raw synthesis as a sound device's callback does it while a tone plays:
// 10 ms of sound, then a rest until the next 10 ms. The share of one core it
// takes is the floor under a sounding program's cost, before any of its own.
void BM_RawNukedInCallbacks(benchmark::State& state) {
  opl3_chip chip;
  raw_start_tone(chip);
  constexpr int kCallbacks = 100;
  constexpr auto kPeriod = std::chrono::milliseconds(10);
  double cpu = 0, wall = 0;
  Bit16s frame[2];
  for (auto _ : state) {
    const auto t0 = anchor::Clock::now();
    const double c0 = anchor::process_cpu_seconds();
    for (int k = 0; k < kCallbacks; ++k) {
      for (int i = 0; i < kRate / kCallbacks; ++i) {
        OPL3_Generate(&chip, frame);
        benchmark::DoNotOptimize(frame[0]);
      }
      std::this_thread::sleep_until(t0 + (k + 1) * kPeriod);
    }
    cpu += anchor::process_cpu_seconds() - c0;
    wall += anchor::seconds_since(t0);
  }
  state.counters["cpu_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_RawNukedInCallbacks)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MachineLineOut(benchmark::State& state) {
  ToneMachine tone;
  double cpu = 0;
  for (auto _ : state) cpu += model_second(state.range(0) != 0);
  state.counters["realtime_x"] = state.iterations() / cpu;
}
BENCHMARK(BM_MachineLineOut)->Arg(0)->Arg(1)->ArgName("sweep")->Unit(benchmark::kMillisecond);

// Both ways, alternating in each iteration, so both see the same machine
// state (caches, frequency scaling).
void BM_ModelOverhead(benchmark::State& state) {
  const bool sweep = state.range(0) != 0;
  opl3_chip chip;
  raw_start_tone(chip);
  ToneMachine tone;
  double raw = 0, model = 0;
  for (auto _ : state) {
    raw += raw_second(chip, sweep);
    model += model_second(sweep);
  }
  state.counters["raw_realtime_x"] = state.iterations() / raw;
  state.counters["model_realtime_x"] = state.iterations() / model;
  state.counters["overhead_pct"] = (model / raw - 1) * 100;
}
BENCHMARK(BM_ModelOverhead)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("sweep")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
