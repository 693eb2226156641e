#include "host/sdl_capture.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "host/sdl_audio_device.h"

namespace host {

namespace {

// A wait for sound gives up after this long: the device has stopped. It
// looks at the device's state this often meanwhile, as SDL may go on
// calling a device it found gone, or stop calling it, without a word.
constexpr auto kWaitLimit = std::chrono::milliseconds(500);
constexpr auto kWaitSlice = std::chrono::milliseconds(20);
// The device hands its sound on in pieces of this many samples (2.6 ms). A
// read through the real loop waits for the piece that holds its answer, and
// a sweep point waits again when its reads run into the next: on PulseAudio
// pieces of 512 (10 ms) cost each point 3 to 8 ms more than these, and 64
// would take 4 ms more off for half again the server's work.
constexpr Uint16 kPieceSamples = 128;

class SdlCapture final : public SoundInput {
 public:
  SdlCapture() = default;
  SdlCapture(const SdlCapture&) = delete;
  SdlCapture& operator=(const SdlCapture&) = delete;
  ~SdlCapture() override {
    device_.close();  // the callback first
    if (stream_) SDL_FreeAudioStream(stream_);
  }

  // Returns the reason when the device cannot be opened.
  std::string open(const std::string& device) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kPieceSamples;
    const std::string why =
        device_.open(device, want, SDL_AUDIO_ALLOW_ANY_CHANGE, &SdlCapture::callback, this);
    if (!why.empty()) return why;
    const SDL_AudioSpec& have = device_.obtained();
    stream_ =
        SDL_NewAudioStream(have.format, have.channels, have.freq, AUDIO_S16SYS, 1, kSampleRate);
    if (!stream_) return sdl_error();
    device_.start();
    return {};
  }

  std::size_t take(std::int16_t* samples, std::size_t count) override {
    std::lock_guard lock(mutex_);
    const int got = SDL_AudioStreamGet(stream_, samples, static_cast<int>(count * 2));
    return got > 0 ? static_cast<std::size_t>(got) / 2 : 0;
  }

  bool wait() override {
    std::unique_lock lock(mutex_);
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!failed_ && SDL_AudioStreamAvailable(stream_) < 2) {
      if (lost() || std::chrono::steady_clock::now() >= limit) return false;
      arrived_.wait_for(lock, kWaitSlice);
    }
    return !failed_;
  }

  bool lost() const override { return SDL_GetAudioDeviceStatus(device_.id()) == SDL_AUDIO_STOPPED; }

 private:
  static void callback(void* self, Uint8* data, int length) {
    auto* me = static_cast<SdlCapture*>(self);
    {
      std::lock_guard lock(me->mutex_);
      if (SDL_AudioStreamPut(me->stream_, data, length) != 0) me->failed_ = true;
    }
    me->arrived_.notify_one();
  }

  SdlAudioDevice device_{"sound input", true};
  SDL_AudioStream* stream_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<SoundInput> open_sdl_capture(const std::string& device, std::string* error) {
  auto capture = std::make_unique<SdlCapture>();
  const std::string why = capture->open(device);
  if (why.empty()) return capture;
  if (error) *error = why;
  return nullptr;
}

}  // namespace host
