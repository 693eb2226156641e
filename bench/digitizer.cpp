// How much faster than the card a headless run takes direct samples (command
// 20h, then the status wait and the read), and what the loopback's chain
// costs per line-out sample. Counters are ratios to device time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "pc/digitizer/dut_chain.h"
#include "pc/dos/ports.h"
#include "pc/machine/machine.h"

namespace {

void BM_DirectSampling(benchmark::State& state) {
  pc::MachineConfig config;
  config.dut = "highpass:80,lowpass:5000:0.7,noise:1";
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  const pc::Nanos device0 = m.clock().now();
  const auto wall0 = std::chrono::steady_clock::now();
  std::int64_t samples = 0;
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) {
      while (pc::inportb(0x22C) & 0x80) {
      }
      pc::outportb(0x22C, 0x20);
      while (!(pc::inportb(0x22E) & 0x80)) {
      }
      benchmark::DoNotOptimize(pc::inportb(0x22A));
    }
    samples += 500;
  }
  const double wall_ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall0).count();
  state.counters["faster_than_card"] = double(m.clock().now() - device0) / wall_ns;
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_DirectSampling);

void BM_DutChain(benchmark::State& state) {
  std::string error;
  pc::DutChain chain =
      *pc::DutChain::parse("highpass:80,lowpass:5000:0.7,peak:1000:1:6,noise:1", error);
  std::vector<double> block(pc::kLineOutRate / 100, 50.0);
  const auto wall0 = std::chrono::steady_clock::now();
  std::int64_t samples = 0;
  for (auto _ : state) {
    for (double& x : block) x = chain.process(x);
    benchmark::DoNotOptimize(block.data());
    samples += static_cast<std::int64_t>(block.size());
  }
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  state.counters["faster_than_real_time"] = samples / double(pc::kLineOutRate) / wall_s;
}
BENCHMARK(BM_DutChain);

}  // namespace
