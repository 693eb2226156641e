#include "host/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/sample_ring.h"

namespace host {

namespace {

// SDL's resampling stream holds back about 1100 input samples before its
// first output and then gives out packets of 512 frames. Playing starts
// (and, after running dry, starts again) once 1536 samples (31 ms) are in
// the ring, which covers the stream's start and a packet; from then on the
// ring keeps about 20 ms, the rest being inside the stream.
constexpr std::size_t kStartLevel = 1536;
// A device whose clock runs slower than the host's lets the ring fill up.
// Above this level each callback skips a few samples, so the latency stays
// put and each skip is a step of a few samples, not a full ring's drops.
constexpr std::size_t kHighLevel = kStartLevel + 64;
constexpr std::size_t kMaxSkip = 8;
// Room for the callback's thread to be late by tens of milliseconds.
constexpr std::size_t kRingSamples = 4096;
// 240 frames at 48 kHz is 5 ms, a whole number of milliseconds, which keeps
// drivers that pace themselves in milliseconds (SDL's dummy one) close to
// real time.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 240;

class SdlAudio final : public SoundOutput {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  // Returns the reason when the device cannot be opened.
  std::string open();

  void push(const std::int16_t* samples, std::size_t count) override {
    const std::size_t n = ring_.push(samples, count);
    if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
  }
  std::uint64_t underruns() const override { return underruns_.load(); }

  SoundOutputStats stats() const {
    return {underruns_.load(), dropped_.load(), skipped_.load(), played_.load(), obtained_.freq};
  }

 private:
  static void callback(void* self, Uint8* out, int bytes) {
    static_cast<SdlAudio*>(self)->fill(out, bytes);
  }
  void fill(Uint8* out, int bytes);

  SampleRing ring_{kRingSamples};
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec obtained_{};
  SDL_AudioStream* stream_ = nullptr;
  bool subsystem_ = false;
  // The callback thread's own state.
  bool playing_ = false;
  std::vector<std::int16_t> chunk_ = std::vector<std::int16_t>(128);
  std::atomic<std::uint64_t> underruns_{0}, dropped_{0}, skipped_{0}, played_{0};
};

std::string SdlAudio::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  want.callback = callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) return SDL_GetError();
  stream_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, kSampleRate, obtained_.format, obtained_.channels,
                               obtained_.freq);
  if (!stream_) return SDL_GetError();
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

SdlAudio::~SdlAudio() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (stream_) SDL_FreeAudioStream(stream_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::fill(Uint8* out, int bytes) {
  const std::size_t level = ring_.size();
  if (!playing_ && level >= kStartLevel) playing_ = true;
  if (playing_ && level > kHighLevel) {
    const std::size_t n = ring_.pop(chunk_.data(), std::min(level - kHighLevel, kMaxSkip));
    skipped_.fetch_add(n, std::memory_order_relaxed);
  }
  int available = SDL_AudioStreamAvailable(stream_);
  while (playing_ && available < bytes) {
    const std::size_t n = ring_.pop(chunk_.data(), chunk_.size());
    if (n == 0) {
      // Dry: count it, and wait for the ring to fill again.
      underruns_.fetch_add(1, std::memory_order_relaxed);
      playing_ = false;
      break;
    }
    played_.fetch_add(n, std::memory_order_relaxed);
    SDL_AudioStreamPut(stream_, chunk_.data(), static_cast<int>(n * sizeof(std::int16_t)));
    available = SDL_AudioStreamAvailable(stream_);
  }
  const int got = available > 0 ? std::max(SDL_AudioStreamGet(stream_, out, bytes), 0) : 0;
  if (got < bytes) std::memset(out + got, obtained_.silence, static_cast<std::size_t>(bytes - got));
}

}  // namespace

std::unique_ptr<SoundOutput> open_sdl_audio() {
  auto audio = std::make_unique<SdlAudio>();
  const std::string error = audio->open();
  if (error.empty()) return audio;
  std::fprintf(stderr, "sonovia: no sound output (%s): the tone is silent\n", error.c_str());
  return nullptr;
}

SoundOutputStats sound_output_stats(const SoundOutput& out) {
  if (const auto* sdl = dynamic_cast<const SdlAudio*>(&out)) return sdl->stats();
  return {};
}

}  // namespace host
