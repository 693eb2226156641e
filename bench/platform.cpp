// The platform's own costs: port accesses on the virtual clock, and the CPU a
// real-time machine takes while the program idles in a poll, a delay or a
// retrace wait (aim: under 2% of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "anchor.h"
#include "host/sdl_host.h"
#include "pc/bios/keyboard.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

class Latch final : public pc::PortDevice {
 public:
  explicit Latch(pc::PortBus& bus) : claim_(bus, *this, {0x300}) {}
  std::uint8_t read(std::uint16_t) override { return value_; }
  void write(std::uint16_t, std::uint8_t v) override { value_ = v; }

 private:
  pc::PortClaim claim_;
  std::uint8_t value_ = 0;
};

// Port writes and reads per second, and how many times faster than the
// original's bus (one access a microsecond) that is.
void port_accesses(benchmark::State& state, std::uint16_t port) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  Latch latch(m.bus());
  std::uint8_t v = 0;
  for (auto _ : state) {
    pc::outportb(port, ++v);
    benchmark::DoNotOptimize(pc::inportb(port));
  }
  const double accesses = 2.0 * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(accesses));
  // Device seconds per second: how much faster than the original's bus.
  state.counters["device_seconds"] =
      benchmark::Counter(accesses * pc::kBusCycle / 1e9, benchmark::Counter::kIsRate);
}

void BM_PortAccessClaimed(benchmark::State& state) {
  port_accesses(state, 0x300);
}
void BM_PortAccessUnclaimed(benchmark::State& state) {
  port_accesses(state, 0x2F0);
}
BENCHMARK(BM_PortAccessClaimed);
BENCHMARK(BM_PortAccessUnclaimed);

// Reads of the retrace register: each one is also a service point. Device
// seconds per second as for the ports.
void BM_RetraceStatusRead(benchmark::State& state) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  const pc::Nanos t0 = m.clock().now();
  for (auto _ : state) benchmark::DoNotOptimize(pc::inportb(0x3DA));
  state.SetItemsProcessed(state.iterations());
  state.counters["device_seconds"] = benchmark::Counter(
      static_cast<double>(m.clock().now() - t0) / pc::kSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RetraceStatusRead);

// A real-time host with nothing attached: what the machine itself costs.
class QuietHost final : public host::Host {
 public:
  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>&) override {}
  void present(const host::Presentation&) override {}
  void warp_pointer(int, int) override {}
};

constexpr auto kIdleRun = std::chrono::seconds(3);

enum class Wait { Poll, Delay, Retrace };

void wait_sync() {
  while (pc::inportb(0x3DA) & 0x08) {
  }
  while (!(pc::inportb(0x3DA) & 0x08)) {
  }
}

// Process CPU time over wall time while the program waits as `how` says.
void idle_cpu(benchmark::State& state, std::unique_ptr<host::Host> host, Wait how) {
  pc::Machine m(pc::MachineConfig{}, std::move(host));
  pc::CurrentMachine cm(m);
  for (auto _ : state) {
    const double cpu0 = anchor::process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    int waits = 0;
    for (; std::chrono::steady_clock::now() - t0 < kIdleRun; ++waits) {
      switch (how) {
        case Wait::Poll:
          if (pc::kbhit()) pc::getch();
          break;
        case Wait::Delay:
          pc::delay(250);
          break;
        case Wait::Retrace:
          wait_sync();
          break;
      }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["cpu_percent"] = 100.0 * (anchor::process_cpu_seconds() - cpu0) / wall;
    // A retrace wait returns once a frame: about 60 a second.
    if (how == Wait::Retrace) state.counters["waits_per_second"] = waits / wall;
  }
}

void BM_IdleCpuPoll(benchmark::State& state) {
  idle_cpu(state, std::make_unique<QuietHost>(), Wait::Poll);
}
void BM_IdleCpuDelay(benchmark::State& state) {
  idle_cpu(state, std::make_unique<QuietHost>(), Wait::Delay);
}
void BM_IdleCpuRetraceWait(benchmark::State& state) {
  idle_cpu(state, std::make_unique<QuietHost>(), Wait::Retrace);
}

// The same poll with the SDL host behind it (its dummy video driver, so it
// runs anywhere): the host's event pump included.
void BM_IdleCpuPollSdlHost(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  host::WindowOptions config;
  config.sound_output = false;
  std::unique_ptr<host::Host> h;
  try {
    h = host::make_sdl_host(config);
  } catch (const host::Unavailable& e) {
    state.SkipWithError(e.what());
    for (auto _ : state) {
    }
    return;
  }
  idle_cpu(state, std::move(h), Wait::Poll);
}

BENCHMARK(BM_IdleCpuPoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleCpuDelay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleCpuRetraceWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleCpuPollSdlHost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
