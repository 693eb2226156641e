#include "host/sdl_audio_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace host {

namespace {

// SDL's audio driver is the process's, and so is this record of the devices
// that use it. Never destroyed: a call left behind may reach it as the
// process ends.
struct Driver {
  std::mutex mutex;  // held while SDL's driver starts or stops
  int users = 0;
  // A call was left behind: stopping the driver would wait for it.
  std::atomic<bool> left_behind{false};
};

Driver& driver() {
  static Driver* const d = new Driver;
  return *d;
}

std::string start_driver() {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  if (!SDL_GetCurrentAudioDriver() && SDL_AudioInit(nullptr) != 0) return sdl_error();
  ++d.users;
  return {};
}

void stop_driver() {
  Driver& d = driver();
  std::lock_guard lock(d.mutex);
  if (--d.users == 0 && !d.left_behind.load()) SDL_AudioQuit();
}

}  // namespace

std::string sdl_error() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown error";
}

bool call_within(std::chrono::milliseconds bound, std::function<void()> call) {
  struct Done {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  try {
    std::thread([done, call] {
      call();
      std::lock_guard lock(done->mutex);
      done->done = true;
      done->returned.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the call as it is.
    call();
    return true;
  }
  std::unique_lock lock(done->mutex);
  return done->returned.wait_for(lock, bound, [&] { return done->done; });
}

std::string with_sdl_audio(std::function<void()> use) {
  auto why = std::make_shared<std::string>();
  const bool answered = call_within(kOpenBound, [why, use = std::move(use)] {
    std::string error = start_driver();
    if (error.empty()) {
      use();
      stop_driver();
    }
    *why = std::move(error);
  });
  if (answered) return *why;
  driver().left_behind.store(true);
  return kNoAnswer;
}

// SDL calls the owner through this, which closing shuts first: a device
// left behind then calls nothing of its owner's, which is gone.
struct SdlAudioDevice::Gate {
  static void SDLCALL relay(void* self, Uint8* data, int bytes) {
    auto* gate = static_cast<Gate*>(self);
    std::lock_guard lock(gate->mutex);
    if (gate->owner) {
      gate->callback(gate->owner, data, bytes);
    } else if (!gate->capture) {
      std::memset(data, gate->silence, static_cast<std::size_t>(bytes));
    }
  }

  // Held while the callback runs, which never waits for the sound system:
  // shutting the gate waits for no more than one callback.
  std::mutex mutex;
  void* owner = nullptr;
  Callback callback = nullptr;
  bool capture = false;
  Uint8 silence = 0;
};

SdlAudioDevice::SdlAudioDevice(const char* what, bool capture)
    : what_(what), capture_(capture), gate_(std::make_shared<Gate>()) {
  gate_->capture = capture;
}

std::string SdlAudioDevice::open(const std::string& name, SDL_AudioSpec want, int allowed_changes,
                                 Callback callback, void* owner) {
  {
    std::lock_guard lock(gate_->mutex);
    gate_->owner = owner;
    gate_->callback = callback;
  }
  want.callback = &Gate::relay;
  want.userdata = gate_.get();
  // The open's outcome, taken by whichever of the two threads comes to it
  // first: this one, or the open's own, which closes again a device opened
  // after this one gave up on it.
  struct Opening {
    std::mutex mutex;
    bool done = false, given_up = false;
    std::string why;
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec obtained{};
  };
  auto opening = std::make_shared<Opening>();
  const bool capture = capture_;
  call_within(kOpenBound, [opening, gate = gate_, name, want, allowed_changes, capture] {
    std::string why = start_driver();
    const bool started = why.empty();
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec obtained{};
    if (started && capture && name.empty() && SDL_GetNumAudioDevices(1) <= 0) {
      why = "the system has no capture device";
    } else if (started) {
      id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), capture, &want, &obtained,
                               allowed_changes);
      if (id == 0) why = sdl_error();
    }
    std::unique_lock lock(opening->mutex);
    opening->done = true;
    const bool kept = id != 0 && !opening->given_up;
    if (!opening->given_up) {
      opening->why = std::move(why);
      opening->id = id;
      opening->obtained = obtained;
    }
    lock.unlock();
    if (kept) return;
    if (id != 0) SDL_CloseAudioDevice(id);
    if (started) stop_driver();
  });
  std::lock_guard lock(opening->mutex);
  if (!opening->done) {
    opening->given_up = true;
    driver().left_behind.store(true);
    std::lock_guard shut(gate_->mutex);
    gate_->owner = nullptr;
    return kNoAnswer;
  }
  if (opening->id == 0) return opening->why;
  id_ = opening->id;
  obtained_ = opening->obtained;
  std::lock_guard set(gate_->mutex);
  gate_->silence = obtained_.silence;
  return {};
}

void SdlAudioDevice::close() {
  if (id_ == 0) return;
  const SDL_AudioDeviceID id = std::exchange(id_, 0);
  {
    std::lock_guard shut(gate_->mutex);
    gate_->owner = nullptr;
  }
  if (call_within(kCloseBound, [id, gate = gate_] {
        SDL_CloseAudioDevice(id);
        stop_driver();
      }))
    return;
  driver().left_behind.store(true);
  std::fprintf(stderr,
               "sonovia: the %s does not answer (its device or server): the program ends "
               "without closing it\n",
               what_);
}

}  // namespace host
