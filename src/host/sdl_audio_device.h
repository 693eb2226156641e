// An SDL audio device that a sound server which stops answering (stopped,
// hung) cannot hold up for ever. SDL waits for the server without a bound:
// starting its driver and opening a device talk to it, and closing a device
// joins the device's thread, which sits in the server's poll. Each of these
// calls runs on a thread of its own and is waited for a bounded time; one
// that does not come back is left behind, the device with it.
//
// SDL_Quit would close such a device again and wait for ever, so SDL's audio
// driver is started here outside SDL's count of its subsystems, which
// SDL_Quit then leaves alone; the last device that closes stops it, unless a
// call was left behind.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace host {

// Longer for an open: a server may be starting (spawned on the first
// connection, or busy on a loaded machine).
inline constexpr std::chrono::milliseconds kOpenBound{5000};
inline constexpr std::chrono::milliseconds kCloseBound{2000};
// Why a call that was left behind failed.
inline constexpr const char* kNoAnswer = "its device or server does not answer";

// SDL's reason for its last failure on this thread, never empty: an empty
// reason means success to the callers.
std::string sdl_error();

// Runs `call` on a thread of its own and waits up to `bound` for it: true
// when it returned in that time. Otherwise it goes on alone with what it
// captured, for as long as it takes, perhaps past the program's end.
//
// The program's threads are its main thread and the sound callbacks: these
// threads are the exception, as the only way to bound a call into SDL, and
// run only while a device opens or closes.
bool call_within(std::chrono::milliseconds bound, std::function<void()> call);

// Runs `use` with SDL's audio driver started, within kOpenBound; empty when
// it ran, else why not. What `use` writes must outlive a call left behind.
std::string with_sdl_audio(std::function<void()> use);

class SdlAudioDevice {
 public:
  // Called on SDL's thread with the device's buffer to fill or to read.
  using Callback = void (*)(void* owner, Uint8* data, int bytes);

  // `what` names it on standard error ("sound output").
  SdlAudioDevice(const char* what, bool capture);
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
  ~SdlAudioDevice() { close(); }

  // Opens the device of that name (the system's default when empty) with
  // SDL's audio driver and starts it: it plays silence, or what it hears
  // goes nowhere, until start(). Empty on success, else why not.
  std::string open(const std::string& name, SDL_AudioSpec want, int allowed_changes,
                   Callback callback, void* owner);
  // From now on SDL calls `callback` with `owner`, on its own thread.
  void start();
  SDL_AudioDeviceID id() const { return id_; }
  const SDL_AudioSpec& obtained() const { return obtained_; }

  // The callback is never called again once this returns (the owner may go)
  // and the device closes; a close that does not come back within
  // kCloseBound is told on standard error and left behind.
  void close();

 private:
  struct Gate;

  const char* what_;
  bool capture_;
  // What SDL calls, which outlives a device left behind.
  std::shared_ptr<Gate> gate_;
  void* owner_ = nullptr;
  SDL_AudioDeviceID id_ = 0;
  SDL_AudioSpec obtained_{};
};

}  // namespace host
