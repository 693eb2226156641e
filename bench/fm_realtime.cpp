// The start-up tone through the real-time path: a real clock, the line out
// rendered at service points, the ring, SDL's audio callback. Counts the
// callbacks that found the ring dry, and the share of one core the process
// takes meanwhile (cpu_percent, every thread). Runs SONOVIA_TONE_SECONDS
// (default 60) on SDL's dummy driver unless SDL_AUDIODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "anchor.h"
#include "app/sonovia.h"
#include "fm/fmdrv.h"
#include "host/sdl_audio.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

// A real-time host with nothing but a sound output.
class SoundOnlyHost final : public host::Host {
 public:
  explicit SoundOnlyHost(std::unique_ptr<host::SoundOutput> out) : out_(std::move(out)) {}
  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>&) override {}
  void present(const host::Presentation&) override {}
  void warp_pointer(int, int) override {}
  host::SoundOutput* sound_output() override { return out_.get(); }

 private:
  std::unique_ptr<host::SoundOutput> out_;
};

void BM_RealTimeTone(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* env = std::getenv("SONOVIA_TONE_SECONDS");
  const unsigned seconds = env ? static_cast<unsigned>(std::atoi(env)) : 60;
  for (auto _ : state) {
    auto out = host::open_sdl_audio();
    if (!out) {
      state.SkipWithError("no sound output");
      return;
    }
    host::SoundOutput* sound = out.get();
    pc::Machine m({}, std::make_unique<SoundOnlyHost>(std::move(out)));
    pc::CurrentMachine cm(m);
    app::init_sound();
    fm::KeyOn(1);
    const double cpu0 = anchor::process_cpu_seconds();
    const auto wall0 = anchor::Clock::now();
    pc::delay(seconds * 1000);
    state.counters["cpu_percent"] =
        100.0 * (anchor::process_cpu_seconds() - cpu0) / anchor::seconds_since(wall0);
    const host::SoundOutputStats s = host::sound_output_stats(*sound);
    state.counters["seconds"] = seconds;
    state.counters["underruns"] = static_cast<double>(s.underruns);
    state.counters["dropped"] = static_cast<double>(s.dropped);
    state.counters["skipped"] = static_cast<double>(s.skipped);
    state.counters["stretched"] = static_cast<double>(s.stretched);
    state.counters["played_s"] = static_cast<double>(s.played) / pc::kLineOutRate;
    state.counters["device_hz"] = s.device_rate;
  }
}
BENCHMARK(BM_RealTimeTone)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
