#include "host/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock_trim.h"
#include "base/resampler.h"
#include "base/sample_ring.h"
#include "host/sdl_audio_device.h"

namespace host {

namespace {

// Fed by the main thread, playing starts (and, after running dry, starts
// again) once 640 samples (13 ms) are in the ring, or a callback's worth and
// the margins of the feeding (every 2 ms) and of the callbacks' jitter when
// that is more; from then on the step's trim holds the ring there, which is
// most of the latency from a key to the sound.
constexpr std::size_t kStartLevel = 640;
constexpr std::size_t kFedMargin = 100;
// A source rendered in the callback itself fills the ring just before the
// device takes from it: the ring need hold little more than one callback's
// worth, whenever the callback comes. Such a ring starts playing once it
// holds the margin, behind as much silence as makes up the rest of the
// level: every sound then starts with the same latency, wherever it fell
// between two callbacks (which a measurement through a real loop counts on).
constexpr std::size_t kPulledMargin = 128;
// A device further off than the trim can follow lets the ring fill up.
// Above the level by this much a few samples are skipped before each chunk
// the callback takes (some 13 % at most, a device's per cent off and more),
// so the latency stays put and each skip is a step of a few samples, not a
// full ring's drops.
constexpr std::size_t kHighMargin = 320;
constexpr std::size_t kMaxSkip = 8;
// A ring that holds less than a callback takes (a device whose pace wanders
// faster than the trim follows, as SDL's dummy driver's does under load) is
// stretched over that callback, up to some 13 % again: a few milliseconds a
// little lower in pitch in place of a gap. The reserve covers the
// resampler's rounding of what it takes.
constexpr double kMaxStretch = 0.125;
constexpr double kStretchReserve = 2;
// Closing, the output plays what the ring holds (the last of it the tone's
// key-off) and then this many buffers of silence, so a sounding tone ends
// as the chip ends it instead of being cut; a device that stopped taking
// buffers is waited for no longer than the bound.
constexpr int kSilentBuffersAtClose = 3;
constexpr Uint32 kCloseBoundMs = 250;
// Room for the callback's thread to be late by tens of milliseconds.
constexpr std::size_t kRingSamples = 4096;
// 480 frames at 48 kHz is 10 ms: a sound server (PulseAudio takes one buffer
// as its stream's target latency) then wakes half as often as for 5 ms
// buffers and works some 40 % less for the tone, and a key still reaches the
// ear within some 20 ms. A whole number of milliseconds keeps drivers that
// pace themselves in milliseconds (SDL's dummy one) close to real time.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 480;

class SdlAudio final : public SoundOutput {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  // Returns the reason when the device cannot be opened; an empty name is
  // the system's default device.
  std::string open(const std::string& device);

  void push(const std::int16_t* samples, std::size_t count) override {
    const std::size_t n = ring_.push(samples, count);
    if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
    quiet_.store(false, std::memory_order_relaxed);
  }
  void push_silence(std::size_t count) override;
  std::uint64_t underruns() const override { return underruns_.load(); }
  bool set_source(SoundSource* source) override;
  bool lost() const override { return SDL_GetAudioDeviceStatus(device_.id()) == SDL_AUDIO_STOPPED; }

  SoundOutputStats stats() const {
    return {underruns_.load(), dropped_.load(), skipped_.load(), stretched_.load(),
            played_.load(),    ring_.size(),    obtained_.freq,  start_level_};
  }

 private:
  static void callback(void* self, Uint8* out, int bytes) {
    static_cast<SdlAudio*>(self)->fill(out, bytes);
  }
  void fill(Uint8* out, int bytes);
  void measure_pace(std::size_t frames);
  // The trim to play this callback's `frames` with, from the ring's `level`.
  double stretched(double trim, std::size_t level, std::size_t frames);
  // One callback's samples at the line out's rate.
  std::size_t callback_samples() const {
    return static_cast<std::size_t>(obtained_.samples) * kSampleRate /
           static_cast<std::size_t>(obtained_.freq);
  }
  // Moves what the source has due into the ring (the callback's thread, or
  // any thread with the device locked).
  void take_from_source();

  base::SampleRing ring_{kRingSamples};
  // Set and cleared with the device locked: the callback sees it steady.
  SoundSource* source_ = nullptr;
  std::size_t start_level_ = kStartLevel;
  std::size_t fed_level_ = kStartLevel;  // start_level_ when fed by push()
  SdlAudioDevice device_{"sound output", false};
  SDL_AudioSpec obtained_{};
  // The callback thread's own state: the resampler, and the input taken
  // from the ring that it has not used yet.
  std::unique_ptr<base::Resampler> resampler_;
  std::unique_ptr<base::ClockTrim> trim_;
  // The device's pace over its callbacks: frames taken since the first
  // counted one, at this tick (SDL's milliseconds).
  std::uint64_t paced_frames_ = 0;
  Uint64 paced_from_ = 0;
  int callbacks_ = 0;
  double last_pace_off_ = 0;  // the last window's offset beyond the trim
  bool playing_ = false;
  std::atomic<bool> draining_{false};
  // The line out fell silent: a dry ring is no underrun then.
  std::atomic<bool> quiet_{false};
  std::atomic<int> silent_buffers_{0};
  std::vector<std::int16_t> chunk_ = std::vector<std::int16_t>(64);
  std::size_t chunk_at_ = 0, chunk_end_ = 0;
  std::vector<std::int16_t> mono_;
  std::atomic<std::uint64_t> underruns_{0}, dropped_{0}, skipped_{0}, stretched_{0}, played_{0};
};

std::string SdlAudio::open(const std::string& device) {
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  // The default is the sound server's or the system's mixing device, which
  // other programs share.
  const std::string why =
      device_.open(device, want, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE,
                   &SdlAudio::callback, this);
  if (!why.empty()) return why;
  obtained_ = device_.obtained();
  fed_level_ = start_level_ =
      std::max(kStartLevel, callback_samples() + kPulledMargin + kFedMargin);
  resampler_ = std::make_unique<base::Resampler>(kSampleRate, obtained_.freq);
  trim_ = std::make_unique<base::ClockTrim>(kSampleRate);
  mono_.resize(obtained_.samples);
  device_.start();
  return {};
}

SdlAudio::~SdlAudio() {
  if (device_.id()) {
    draining_.store(true);
    const Uint32 start = SDL_GetTicks();
    while (silent_buffers_.load() < kSilentBuffersAtClose && SDL_GetTicks() - start < kCloseBoundMs)
      SDL_Delay(1);
  }
  device_.close();
}

void SdlAudio::push_silence(std::size_t count) {
  // Silence keeps a playing ring at its level, so what follows keeps its
  // timing (a burst's pieces); a ring that ran dry stays dry, and the device
  // rests, until the next sound. Silence past the level would only stand
  // between that sound and the ear.
  static constexpr std::int16_t kZeros[256] = {};
  std::size_t level = ring_.size();
  while (level > 0 && level < start_level_ && count > 0) {
    const std::size_t n = std::min({count, start_level_ - level, std::size(kZeros)});
    const std::size_t pushed = ring_.push(kZeros, n);
    dropped_.fetch_add(n - pushed, std::memory_order_relaxed);
    if (pushed == 0) break;
    level += pushed;
    count -= n;
  }
  quiet_.store(true, std::memory_order_relaxed);
}

bool SdlAudio::set_source(SoundSource* source) {
  SDL_LockAudioDevice(device_.id());
  if (!source && source_) take_from_source();
  source_ = source;
  start_level_ = source ? callback_samples() + kPulledMargin : fed_level_;
  SDL_UnlockAudioDevice(device_.id());
  return true;
}

void SdlAudio::take_from_source() {
  std::int16_t block[256];
  bool quiet = false;
  for (;;) {
    const std::size_t room = std::min(ring_.capacity() - ring_.size(), std::size(block));
    const std::size_t n = source_->pull(block, room, &quiet);
    ring_.push(block, n);
    if (n < room || room == 0) break;
  }
  quiet_.store(quiet, std::memory_order_relaxed);
}

void SdlAudio::measure_pace(std::size_t frames) {
  // From the 20th callback on, past a sound server's start (which may hold
  // the first ones back a second or more), over windows of two seconds; two
  // in a row must find the device as far off, so that no burst of callbacks
  // is taken for a device's pace.
  constexpr int kFirstCounted = 20;
  constexpr Uint64 kWindowMs = 2000;
  if (++callbacks_ < kFirstCounted) return;
  const Uint64 now = SDL_GetTicks64();
  if (callbacks_ == kFirstCounted) {
    paced_from_ = now;
    return;
  }
  paced_frames_ += frames;
  if (now - paced_from_ < kWindowMs) return;
  const double expected = static_cast<double>(now - paced_from_) * obtained_.freq / 1000.0;
  const double pace = static_cast<double>(paced_frames_) / expected;
  const double off = 1 / pace - 1 - trim_->trim(), before = last_pace_off_;
  last_pace_off_ = off;
  if (std::abs(off) >= base::ClockTrim::kGrossOffset &&
      std::abs(before) >= base::ClockTrim::kGrossOffset && (off > 0) == (before > 0)) {
    trim_->take_gross_offset(pace);
    last_pace_off_ = 0;
  }
  paced_frames_ = 0;
  paced_from_ = now;
}

double SdlAudio::stretched(double trim, std::size_t level, std::size_t frames) {
  const double taken = static_cast<double>(frames) * kSampleRate / obtained_.freq;
  const double have = static_cast<double>(level) - kStretchReserve;
  if (have >= taken * (1 + trim)) return trim;
  const double t = have / taken - 1;
  // Too far short to stretch: the ring runs dry, and playing starts again.
  if (t < trim - kMaxStretch) return trim;
  stretched_.fetch_add(static_cast<std::uint64_t>(std::lround(taken * (1 + trim) - have)),
                       std::memory_order_relaxed);
  return t;
}

void SdlAudio::fill(Uint8* out, int bytes) {
  if (source_) take_from_source();
  const int channels = obtained_.channels;
  const std::size_t frames =
      std::min(static_cast<std::size_t>(bytes) / (sizeof(std::int16_t) * channels), mono_.size());
  measure_pace(frames);
  const std::size_t level = ring_.size() + (chunk_end_ - chunk_at_);
  const bool draining = draining_.load();
  const std::size_t start = start_level_, high = start_level_ + kHighMargin;
  std::size_t made = 0;
  if (!playing_ && (level >= (source_ ? kPulledMargin : start) || (draining && level > 0))) {
    playing_ = true;
    if (source_ && !draining && level < start) {
      // The silence in front that brings the level to `start`.
      made = std::min(frames, (start - level) * static_cast<std::size_t>(obtained_.freq) /
                                  static_cast<std::size_t>(kSampleRate));
      std::fill_n(mono_.begin(), made, std::int16_t{0});
    }
    trim_->restart();
  } else if (playing_) {
    double trim = trim_->update(static_cast<double>(level) - static_cast<double>(start),
                                static_cast<double>(frames) / obtained_.freq);
    // The last of a sound, closing or before silence, plays as it is.
    if (!draining && !quiet_.load(std::memory_order_relaxed)) trim = stretched(trim, level, frames);
    resampler_->set_trim(trim);
  }
  // Left out of the ring, a few samples before each chunk taken.
  std::size_t to_skip = playing_ && level > high ? level - high : 0;
  while (playing_ && made < frames) {
    if (chunk_at_ == chunk_end_) {
      if (to_skip > 0) {
        const std::size_t n = ring_.discard(std::min(to_skip, kMaxSkip));
        skipped_.fetch_add(n, std::memory_order_relaxed);
        to_skip -= std::min(to_skip, kMaxSkip);
      }
      chunk_at_ = 0;
      chunk_end_ = ring_.pop(chunk_.data(), chunk_.size());
      if (chunk_end_ == 0) {
        // Dry: count it, and wait for the ring to fill again.
        if (!draining && !quiet_.load(std::memory_order_relaxed))
          underruns_.fetch_add(1, std::memory_order_relaxed);
        playing_ = false;
        break;
      }
      played_.fetch_add(chunk_end_, std::memory_order_relaxed);
    }
    const base::Resampler::Result r = resampler_->process(
        chunk_.data() + chunk_at_, chunk_end_ - chunk_at_, mono_.data() + made, frames - made);
    chunk_at_ += r.consumed;
    made += r.produced;
  }
  if (draining && made == 0) silent_buffers_.fetch_add(1);
  std::int16_t* samples = reinterpret_cast<std::int16_t*>(out);
  for (std::size_t i = 0; i < made; ++i)
    for (int c = 0; c < channels; ++c) *samples++ = mono_[i];
  const std::size_t written = made * channels * sizeof(std::int16_t);
  if (written < static_cast<std::size_t>(bytes))
    std::memset(out + written, obtained_.silence, static_cast<std::size_t>(bytes) - written);
}

}  // namespace

std::unique_ptr<SoundOutput> open_sdl_audio(const std::string& device) {
  auto audio = std::make_unique<SdlAudio>();
  const std::string error = audio->open(device);
  if (error.empty()) return audio;
  const std::string named = device.empty() ? "" : " \"" + device + "\"";
  std::fprintf(stderr, "sonovia: no sound output%s (%s): the tone is silent\n", named.c_str(),
               error.c_str());
  return nullptr;
}

std::string list_sdl_audio_devices(SoundDevices& devices) {
  // Filled on the call's own thread, which may outlive `devices`.
  auto listed = std::make_shared<SoundDevices>();
  const std::string why = with_sdl_audio([listed] {
    const char* driver = SDL_GetCurrentAudioDriver();
    listed->driver = driver ? driver : "";
    for (int capture = 0; capture < 2; ++capture) {
      std::vector<std::string>& names = capture ? listed->inputs : listed->outputs;
      const int count = SDL_GetNumAudioDevices(capture);
      for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, capture)) names.emplace_back(name);
    }
  });
  if (why.empty()) devices = *listed;
  return why;
}

SoundOutputStats sound_output_stats(const SoundOutput& out) {
  if (const auto* sdl = dynamic_cast<const SdlAudio*>(&out)) return sdl->stats();
  return {};
}

}  // namespace host
