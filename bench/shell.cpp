// What the shell costs a user at the keyboard.
//
// Frequency step: app::frequ / app::freqd with the readout's redraw, on a
// headless machine whose windows are built as at start-up; host CPU per call
// (the benchmark's time) and device time per call (the virtual clock: bus
// cycles). The anchor is fm::SetFreq alone, the bus work the step has to do
// (over_set_freq: host CPU per step over a SetFreq, timed on the same machine).
// The step that raises the frequency window over the main frame is measured
// apart; later steps only redraw the digits.
//
// Key to sound: the real program (app::main, title screen and all) on the SDL
// host with the dummy video driver and SDL's dummy audio driver (or whatever
// SDL_AUDIODRIVER names), its own event loop on this thread. A wrapper host
// presses keys at planned wall times, a little jittered so they fall at any
// phase of the device's buffers: it puts SDL key events into SDL's queue at
// the first poll after the planned time and has the real host take them. The
// latency runs from the planned time, so the wait for the next poll is in it.
// Two points are watched:
//  - the ring: a sink on the line out beside the sound output's; it sees each
//    sample the moment it is pushed into the output's ring, and how many
//    samples the ring then holds ahead of it;
//  - the device: the output keeps its callback to itself, so
//    SDL_OpenAudioDevice is interposed here (this definition wins over the
//    library's at link time and calls it through dlsym); every buffer the
//    callback hands to SDL is seen as it returns, with SDL's real buffer size.
// to_device_ms is then to_ring_ms, plus ring_ahead_ms draining, plus what SDL's
// resampling stream holds and the wait for the callback.
// The change looked for: Enter from silence, the first loud sample after
// 20 ms of silence; Up and Down with the tone on (step 100 Hz, chosen with
// Right), the change of period, placed inside its zero-crossing interval from
// the old and the new period, since the chip's phase runs on across the step
// (to a tenth of a period; up to two periods, 4.6 ms, early or late where one
// of the output's latency-holding skips falls beside the step: the figures
// are medians, which ride that out).
// The device figure is when the buffer holding that sample was handed over;
// the sample plays up to one buffer later (in_buffer_ms). The aim is 25 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "anchor.h"
#include "app/layout.h"
#include "app/reset.h"
#include "app/sonovia.h"
#include "app/tone.h"
#include "fm/fmdrv.h"
#include "host/sdl_audio.h"
#include "host/sdl_host.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace {

// ---------------------------------------------------------------------------
// Frequency step

pc::MachineConfig headless() {
  pc::MachineConfig c;
  c.headless = true;
  return c;
}

// The program as start-up leaves it, without the title screen and the loop.
struct StartedShell {
  StartedShell() : machine(headless()), current(machine) {
    app::reset_modules();
    toolkit::xv_init(0, 9);
    app::init_sound();
    app::build_windows();
    toolkit::open_window(app::frame1);
  }
  pc::Nanos now() { return machine.clock().now(); }

  pc::Machine machine;
  pc::CurrentMachine current;
};

void device_time_per_call(benchmark::State& state, pc::Nanos device) {
  state.counters["device_us"] =
      static_cast<double>(device) / pc::kMicrosecond / static_cast<double>(state.iterations());
}

// A step's seconds over a SetFreq's on the same machine, which they leave at
// the frequency they found.
void over_set_freq(benchmark::State& state, double step_s) {
  bool up = true;
  const double set_s = anchor::seconds_per_call([&] {
    fm::SetFreq(1, up ? 578u : 577u);
    up = !up;
  });
  state.counters["over_set_freq"] = step_s / set_s;
}

void BM_SetFreqAlone(benchmark::State& state) {
  StartedShell shell;
  bool up = true;
  const pc::Nanos t0 = shell.now();
  for (auto _ : state) {
    fm::SetFreq(1, up ? 578u : 577u);
    up = !up;
  }
  device_time_per_call(state, shell.now() - t0);
}
BENCHMARK(BM_SetFreqAlone)->Unit(benchmark::kMicrosecond);

// Up and down in turn, so the frequency stays put.
void step(bool& up) {
  if (up)
    app::frequ();
  else
    app::freqd();
  up = !up;
}

void BM_FrequencyStep(benchmark::State& state) {
  StartedShell shell;
  bool up = true;
  step(up);  // the first one opens the frequency window
  const pc::Nanos t0 = shell.now();
  const auto wall0 = anchor::Clock::now();
  for (auto _ : state) step(up);
  const double step_s = anchor::seconds_per_iteration(state, wall0);
  device_time_per_call(state, shell.now() - t0);
  over_set_freq(state, step_s);
}
BENCHMARK(BM_FrequencyStep)->Unit(benchmark::kMicrosecond);

// A step while the main frame is on top: the frequency window comes up first.
void BM_FrequencyStepRaisingWindow(benchmark::State& state) {
  StartedShell shell;
  bool up = true;
  step(up);
  pc::Nanos device = 0;
  double step_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    toolkit::open_window(app::frame1);
    const pc::Nanos t0 = shell.now();
    state.ResumeTiming();
    const auto wall0 = anchor::Clock::now();
    step(up);
    step_s += anchor::seconds_since(wall0);
    device += shell.now() - t0;
  }
  device_time_per_call(state, device);
  over_set_freq(state, step_s / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrequencyStepRaisingWindow)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Key to sound

std::int64_t wall_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum class Change { None, Onset, Pitch };

// Finds one change in a stream of samples: a tone starting from silence, or
// a step of the tone's period.
class ChangeFinder {
 public:
  explicit ChangeFinder(double rate) : silence_(static_cast<std::int64_t>(rate * kSilenceS)) {}

  // A step is measured against the period as it stands when armed.
  void arm(Change c) {
    armed_ = c;
    old_ = std::max({recent_[0].len, recent_[1].len, recent_[2].len});
  }

  // Feeds samples `first` onwards (every `stride`th of `x`); returns the
  // change's position in samples once it is found, and disarms.
  std::optional<double> feed(const std::int16_t* x, std::size_t count, std::size_t stride,
                             std::int64_t first) {
    found_.reset();
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t n = first + static_cast<std::int64_t>(i);
      const int v = x[i * stride];
      const bool loud = std::abs(v) > kLoud;
      if (armed_ == Change::Onset && loud && n - last_loud_ > silence_)
        disarm(static_cast<double>(n));
      if (loud) last_loud_ = n;
      if (v < -kHysteresis) below_ = true;
      // Upward crossings only, and only after a real trough: no noise near zero.
      if (below_ && prev_ < 0 && v >= 0) {
        below_ = false;
        crossing(static_cast<double>(n - 1) + static_cast<double>(-prev_) / (v - prev_));
      }
      prev_ = v;
    }
    return found_;
  }

 private:
  static constexpr int kLoud = 64;  // the tone peaks near 8170
  static constexpr double kSilenceS = 0.020;
  static constexpr int kHysteresis = 512;
  // The output skips a few samples now and then to hold its latency; two
  // skips can meet where its resampler took nothing between them, and then
  // one interval is up to 16 samples short. Such intervals come at least
  // three apart, so the longest of three is a clean period, and a step is
  // told from a skip by the two intervals after it.
  static constexpr double kSteady = 0.02;

  struct Interval {
    double start = 0, len = 0;
  };

  void disarm(double at) {
    found_ = at;
    armed_ = Change::None;
  }

  // Longer or shorter than the old period, or neither.
  int off(const Interval& i) const {
    if (i.len > old_ * (1 + kSteady)) return 1;
    if (i.len < old_ * (1 - kSteady)) return -1;
    return 0;
  }

  // The step lies in the first interval off the old period that the next two
  // follow the same way (or just before it); the longer of those two is the
  // new period. The chip's phase runs on across the step, so that interval
  // lasts tau / old + (len - tau) / new = 1 period: solve for tau. Good to a
  // tenth of a period; a skip inside or beside that interval can move it by
  // up to two.
  void crossing(double c) {
    if (last_crossing_ >= 0) {
      recent_[0] = recent_[1];
      recent_[1] = recent_[2];
      recent_[2] = {last_crossing_, c - last_crossing_};
      const Interval& mixed = recent_[0];
      if (armed_ == Change::Pitch && old_ > 0 && mixed.len > 0 && off(mixed) != 0 &&
          off(recent_[1]) == off(mixed) && off(recent_[2]) == off(mixed)) {
        const double fresh = std::max(recent_[1].len, recent_[2].len);
        const double tau = (1.0 - mixed.len / fresh) / (1.0 / old_ - 1.0 / fresh);
        disarm(mixed.start + std::clamp(tau, 0.0, mixed.len));
      }
    }
    last_crossing_ = c;
  }

  std::int64_t silence_;
  Change armed_ = Change::None;
  std::optional<double> found_;
  std::int64_t last_loud_ = 0;
  bool below_ = false;
  int prev_ = 0;
  double last_crossing_ = -1;
  Interval recent_[3];  // the last three intervals, oldest first
  double old_ = 0;      // the period before the step
};

// When each recent block of samples went on, to date a sample found later.
struct Span {
  std::int64_t first = 0;   // its first sample
  std::int64_t wall = 0;    // ns
  std::int64_t queued = 0;  // samples in the ring ahead of its first (ring side only)
};

class Timeline {
 public:
  explicit Timeline(std::size_t capacity) : spans_(capacity) {}
  void clear() { added_ = 0; }
  void add(const Span& s) { spans_[added_++ % spans_.size()] = s; }
  std::optional<Span> holding(double position) const {
    const std::size_t kept = std::min(added_, spans_.size());
    for (std::size_t k = 0; k < kept; ++k) {
      const Span& s = spans_[(added_ - 1 - k) % spans_.size()];
      if (static_cast<double>(s.first) <= position) return s;
    }
    return std::nullopt;
  }

 private:
  std::vector<Span> spans_;
  std::size_t added_ = 0;
};

constexpr std::size_t kMaxPresses = 128;

struct Press {
  std::int64_t at = 0;  // wall ns
  Change change = Change::None;
};

// What one run found, filled from both threads. The main thread publishes a
// press through `armed`; the callback publishes its finding through `device`.
struct Probe {
  Probe() {
    for (auto& d : device) d.store(-1);
  }
  std::array<Press, kMaxPresses> presses{};
  std::atomic<int> armed{0};
  std::array<std::atomic<std::int64_t>, kMaxPresses> device{};  // hand-off, wall ns
  std::array<double, kMaxPresses> in_buffer_ms{};
  // The main thread's own.
  std::array<std::int64_t, kMaxPresses> ring{};  // pushed into the ring, wall ns; 0 none
  std::array<double, kMaxPresses> ahead_ms{};    // what the ring held before it
};

// Sees every buffer the sound output's callback fills, as it hands it over.
struct DeviceTap {
  void restart(const SDL_AudioSpec& desired) {
    inner = desired.callback;
    inner_data = desired.userdata;
    finder.reset();
    timeline.clear();
    frames = 0;
    seen = 0;
    calls = 0;
  }

  void take(const Uint8* out, int bytes) {
    const std::int64_t now = wall_ns();
    if (calls++ == 0) first_call = now;
    last_call = now;
    const std::size_t stride = spec.channels;
    const std::size_t count = static_cast<std::size_t>(bytes) / (sizeof(std::int16_t) * stride);
    timeline.add({frames, now, 0});
    Probe* p = probe.load(std::memory_order_acquire);
    if (p && spec.format == AUDIO_S16SYS) {
      const int a = p->armed.load(std::memory_order_acquire);
      if (a != seen) {
        seen = a;
        finder->arm(p->presses[a - 1].change);
      }
      const auto at =
          finder->feed(reinterpret_cast<const std::int16_t*>(out), count, stride, frames);
      if (at && seen > 0) {
        if (const auto span = timeline.holding(*at)) {
          p->in_buffer_ms[seen - 1] = (*at - static_cast<double>(span->first)) * 1e3 / spec.freq;
          p->device[seen - 1].store(span->wall, std::memory_order_release);
        }
      }
    }
    frames += static_cast<std::int64_t>(count);
  }

  SDL_AudioCallback inner = nullptr;
  void* inner_data = nullptr;
  SDL_AudioSpec spec{};
  std::atomic<Probe*> probe{nullptr};
  // The callback thread's own while the device runs.
  std::optional<ChangeFinder> finder;
  Timeline timeline{64};
  std::int64_t frames = 0;
  int seen = 0;
  std::uint64_t calls = 0;
  std::int64_t first_call = 0, last_call = 0;
};

DeviceTap g_tap;

void SDLCALL tapped_callback(void*, Uint8* out, int bytes) {
  g_tap.inner(g_tap.inner_data, out, bytes);
  g_tap.take(out, bytes);
}

}  // namespace

// The sound output's open call lands here; capture devices pass untouched.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  if (iscapture || !desired->callback)
    return real(device, iscapture, desired, obtained, allowed_changes);
  g_tap.restart(*desired);
  SDL_AudioSpec wrapped = *desired;
  wrapped.callback = tapped_callback;
  wrapped.userdata = nullptr;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID id = real(device, iscapture, &wrapped, &got, allowed_changes);
  if (id == 0) return id;
  g_tap.spec = got;
  g_tap.finder.emplace(got.freq);
  if (obtained) *obtained = got;
  return id;
}

namespace {

// Sees the line out as it is pushed into the sound output's ring.
class RingWatch final : public pc::SampleSink {
 public:
  RingWatch(Probe& probe, const host::SoundOutput& out) : probe_(probe), out_(out) {}

  void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) override {
    // The output's own sink came first, so the block is in the ring already.
    const host::SoundOutputStats s = host::sound_output_stats(out_);
    timeline_.add(
        {first, wall_ns(), static_cast<std::int64_t>(s.queued) - static_cast<std::int64_t>(count)});
    const int a = probe_.armed.load(std::memory_order_relaxed);
    if (a != seen_) {
      seen_ = a;
      finder_.arm(probe_.presses[a - 1].change);
    }
    const auto at = finder_.feed(samples, count, 1, first);
    if (!at || seen_ == 0) return;
    if (const auto span = timeline_.holding(*at)) {
      probe_.ring[seen_ - 1] = span->wall;
      probe_.ahead_ms[seen_ - 1] =
          (span->queued + (*at - static_cast<double>(span->first))) * 1e3 / pc::kLineOutRate;
    }
  }

 private:
  Probe& probe_;
  const host::SoundOutput& out_;
  ChangeFinder finder_{pc::kLineOutRate};
  Timeline timeline_{4096};
  int seen_ = 0;
};

struct PlannedKey {
  std::int64_t at = 0;  // ns after the host's first poll
  SDL_Keycode sym = SDLK_UNKNOWN;
  Change change = Change::None;  // what to look for, None: not measured
};

// The SDL host, with keys pressed on plan; asks the program to close once
// the plan is done.
class PlannedKeys final : public host::Host {
 public:
  PlannedKeys(std::unique_ptr<host::Host> inner, std::vector<PlannedKey> plan, std::int64_t end,
              Probe& probe)
      : inner_(std::move(inner)), plan_(std::move(plan)), end_(end), probe_(probe) {}

  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>& out) override {
    const std::int64_t now = wall_ns();
    if (start_ == 0) start_ = now;
    for (; next_ < plan_.size() && now >= start_ + plan_[next_].at; ++next_) press(plan_[next_]);
    inner_->pump(out);
    if (next_ == plan_.size() && now >= start_ + end_) out.emplace_back(base::CloseRequest{});
  }
  // An idle program wakes for the next planned key as for a real one.
  void wait_for_input(std::int64_t timeout_ns) override {
    if (start_ != 0 && next_ < plan_.size())
      timeout_ns = std::clamp<std::int64_t>(start_ + plan_[next_].at - wall_ns(), 0, timeout_ns);
    inner_->wait_for_input(timeout_ns);
  }
  void present(const host::Presentation& p) override { inner_->present(p); }
  void warp_pointer(int x, int y) override { inner_->warp_pointer(x, y); }
  host::SoundOutput* sound_output() override { return inner_->sound_output(); }

 private:
  void press(const PlannedKey& k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k.sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k.sym);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    if (k.change == Change::None) return;
    const int a = probe_.armed.load(std::memory_order_relaxed);
    if (a >= static_cast<int>(kMaxPresses)) return;
    probe_.presses[a] = {start_ + k.at, k.change};
    probe_.armed.store(a + 1, std::memory_order_release);
  }

  std::unique_ptr<host::Host> inner_;
  std::vector<PlannedKey> plan_;
  std::int64_t end_;
  Probe& probe_;
  std::int64_t start_ = 0;
  std::size_t next_ = 0;
};

constexpr std::int64_t kMs = 1'000'000;
// The title screen stays 2.5 s; the windows are up well before this.
constexpr std::int64_t kFirstKey = 3500 * kMs;
constexpr std::int64_t kTrialSpacing = 500 * kMs;

// Tone on, measured, then off again; the next one comes after 300 ms of silence.
std::vector<PlannedKey> onset_plan(int trials, std::mt19937& jitter) {
  std::uniform_int_distribution<std::int64_t> within(0, 5 * kMs);
  std::vector<PlannedKey> plan;
  for (int i = 0; i < trials; ++i) {
    const std::int64_t t = kFirstKey + i * kTrialSpacing + within(jitter);
    plan.push_back({t, SDLK_RETURN, Change::Onset});
    plan.push_back({t + 200 * kMs, SDLK_RETURN, Change::None});
  }
  return plan;
}

// Tone on, step 100 Hz (the sixth step, five to the right), then up and down
// in turn, each measured.
std::vector<PlannedKey> pitch_plan(int trials, std::mt19937& jitter) {
  std::uniform_int_distribution<std::int64_t> within(0, 5 * kMs);
  std::vector<PlannedKey> plan;
  plan.push_back({kFirstKey, SDLK_RETURN, Change::None});
  for (int i = 1; i <= 5; ++i) plan.push_back({kFirstKey + i * 30 * kMs, SDLK_RIGHT, Change::None});
  const std::int64_t from = kFirstKey + kTrialSpacing;
  for (int i = 0; i < trials; ++i) {
    const std::int64_t t = from + i * kTrialSpacing;
    plan.push_back({t + within(jitter), SDLK_UP, Change::Pitch});
    plan.push_back({t + 250 * kMs + within(jitter), SDLK_DOWN, Change::Pitch});
  }
  return plan;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// What a run found; device figures are read once the device is closed.
struct Findings {
  std::vector<double> to_ring, ahead, to_device, in_buffer;
  int presses = 0;
};

Findings collect(const Probe& p) {
  Findings f;
  f.presses = p.armed.load();
  for (int i = 0; i < f.presses; ++i) {
    const double key = static_cast<double>(p.presses[i].at);
    if (p.ring[i]) {
      f.to_ring.push_back((static_cast<double>(p.ring[i]) - key) / kMs);
      f.ahead.push_back(p.ahead_ms[i]);
    }
    const std::int64_t d = p.device[i].load(std::memory_order_acquire);
    if (d >= 0) {
      f.to_device.push_back((static_cast<double>(d) - key) / kMs);
      f.in_buffer.push_back(p.in_buffer_ms[i]);
    }
  }
  return f;
}

void BM_KeyToSound(benchmark::State& state, Change change) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const char* env = std::getenv("SONOVIA_LATENCY_TRIALS");
  const int trials = std::clamp(env ? std::atoi(env) : 20, 1, static_cast<int>(kMaxPresses) / 2);
  for (auto _ : state) {
    std::mt19937 jitter(7);
    std::vector<PlannedKey> plan =
        change == Change::Onset ? onset_plan(trials, jitter) : pitch_plan(trials, jitter);
    const std::int64_t end = plan.back().at + kTrialSpacing;
    Probe probe;
    host::SoundOutputStats stats;
    {
      std::unique_ptr<host::Host> sdl;
      try {
        sdl = host::make_sdl_host(host::WindowOptions{});
      } catch (const host::Unavailable& e) {
        state.SkipWithError(e.what());
        break;
      }
      if (!sdl->sound_output()) {
        state.SkipWithError("no sound output");
        break;
      }
      const host::SoundOutput& out = *sdl->sound_output();
      // Outlives the device, which closes with the machine.
      g_tap.probe.store(&probe, std::memory_order_release);
      RingWatch watch(probe, out);
      pc::Machine m({}, std::make_unique<PlannedKeys>(std::move(sdl), std::move(plan), end, probe));
      pc::CurrentMachine cm(m);
      m.audio().line_out().add_sink(watch);
      app::reset_modules();
      char name[] = "sonovia";
      char* argv[] = {name, nullptr};
      try {
        app::main(1, argv);
      } catch (const pc::ProgramExit&) {
      }
      m.audio().line_out().remove_sink(watch);
      stats = host::sound_output_stats(out);
    }
    g_tap.probe.store(nullptr, std::memory_order_release);
    const Findings f = collect(probe);
    if (f.to_device.size() < static_cast<std::size_t>(f.presses))
      state.SkipWithError("a change never reached the device");
    state.counters["presses"] = f.presses;
    state.counters["found"] = static_cast<double>(f.to_device.size());
    state.counters["to_ring_ms"] = median(f.to_ring);
    state.counters["ring_ahead_ms"] = median(f.ahead);
    state.counters["to_device_ms"] = median(f.to_device);
    state.counters["to_device_min_ms"] =
        f.to_device.empty() ? 0 : *std::min_element(f.to_device.begin(), f.to_device.end());
    state.counters["to_device_max_ms"] =
        f.to_device.empty() ? 0 : *std::max_element(f.to_device.begin(), f.to_device.end());
    state.counters["in_buffer_ms"] = median(f.in_buffer);
    state.counters["buffer_ms"] = 1e3 * g_tap.spec.samples / std::max(g_tap.spec.freq, 1);
    state.counters["callback_ms"] = g_tap.calls > 1
                                        ? static_cast<double>(g_tap.last_call - g_tap.first_call) /
                                              kMs / static_cast<double>(g_tap.calls - 1)
                                        : 0;
    state.counters["device_hz"] = g_tap.spec.freq;
    state.counters["underruns"] = static_cast<double>(stats.underruns);
    state.counters["skipped"] = static_cast<double>(stats.skipped);
    state.counters["dropped"] = static_cast<double>(stats.dropped);
  }
}
BENCHMARK_CAPTURE(BM_KeyToSound, enter_tone_on, Change::Onset)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_KeyToSound, up_down_100hz, Change::Pitch)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
