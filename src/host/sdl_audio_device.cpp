#include "host/sdl_audio_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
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
  struct Call {
    std::function<void()> call;
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
  };
  auto shared = std::make_shared<Call>();
  shared->call = std::move(call);
  // SDL's own thread, which frees what SDL keeps for it (its error text) as
  // it ends; the thread holds the call for as long as it runs.
  auto* held = new std::shared_ptr<Call>(shared);
  SDL_Thread* thread = SDL_CreateThread(
      [](void* data) {
        const std::unique_ptr<std::shared_ptr<Call>> own(static_cast<std::shared_ptr<Call>*>(data));
        Call& c = **own;
        c.call();
        std::lock_guard lock(c.mutex);
        c.done = true;
        c.returned.notify_all();
        return 0;
      },
      "SonoviaAudioCall", held);
  if (!thread) {
    // No thread to be had: the call as it is.
    delete held;
    shared->call();
    return true;
  }
  SDL_DetachThread(thread);
  std::unique_lock lock(shared->mutex);
  return shared->returned.wait_for(lock, bound, [&] { return shared->done; });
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

// SDL calls the owner through this from start() on, which closing shuts
// first: a device left behind then calls nothing of its owner's, which is
// gone. Until the owner starts, the device plays silence (or what it hears
// goes nowhere).
struct SdlAudioDevice::Gate {
  static void SDLCALL relay(void* self, Uint8* data, int bytes) {
    auto* gate = static_cast<Gate*>(self);
    std::lock_guard lock(gate->mutex);
    if (gate->owner) {
      gate->callback(gate->owner, data, bytes);
    } else if (!gate->capture) {
      std::memset(data, gate->silence, static_cast<std::size_t>(bytes));
    }
    if (!gate->called) {
      gate->called = true;
      gate->first_call.notify_all();
    }
  }

  // Held while the callback runs, which never waits for the sound system:
  // shutting the gate waits for no more than one callback.
  std::mutex mutex;
  std::condition_variable first_call;
  bool called = false;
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
    gate_->callback = callback;
  }
  owner_ = owner;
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
    if (id != 0) {
      // SDL's thread for the device reads SDL's settings (its hints) as it
      // starts, which SDL does not guard against the main thread's changing
      // them, as a window's creation does: the open is over once SDL has
      // called the device, past that start.
      std::unique_lock called(gate->mutex);
      gate->silence = obtained.silence;
      called.unlock();
      SDL_PauseAudioDevice(id, 0);
      called.lock();
      gate->first_call.wait(called, [&] { return gate->called; });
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
    return kNoAnswer;
  }
  if (opening->id == 0) return opening->why;
  id_ = opening->id;
  obtained_ = opening->obtained;
  return {};
}

void SdlAudioDevice::start() {
  std::lock_guard lock(gate_->mutex);
  gate_->owner = owner_;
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
