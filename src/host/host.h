// What the PC platform runs on: a window with sound, or nothing at all.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/event.h"
#include "base/indexed_picture.h"

namespace host {

// Line out at the chip's rate, mono 16-bit.
inline constexpr int kSampleRate = 49716;

// Where a sound output that renders on its own thread takes its samples.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  // Called on the output's thread: moves up to `room` of the samples due by
  // now into `out` and returns how many; `*quiet` says whether the line out
  // is silent now, so that running dry is no underrun.
  virtual std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet) = 0;
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void push(const std::int16_t* samples, std::size_t count) = 0;
  // `count` samples of silence. An output may keep fewer of them than a
  // sound would need: what it plays while it has nothing is silence too.
  virtual void push_silence(std::size_t count) = 0;
  virtual std::uint64_t underruns() const = 0;
  // From now on the output takes its samples from `source` on its own
  // thread instead of from push(); null gives push() back, once the output
  // has taken what the source still holds. False for an output that cannot.
  virtual bool set_source(SoundSource* source) { return source == nullptr; }
  // The device went away (unplugged, its server gone): what the output
  // takes from now on goes nowhere. Any thread may ask.
  virtual bool lost() const { return false; }
};

class SoundInput {
 public:
  virtual ~SoundInput() = default;
  // Samples at kSampleRate delivered so far and not yet taken.
  virtual std::size_t take(std::int16_t* samples, std::size_t count) = 0;
  // Blocks until at least one sample is there (or the device failed).
  virtual bool wait() = 0;
  // The device went away (unplugged, its server gone): nothing more comes.
  virtual bool lost() const { return false; }
};

// The picture to show: the screen and, over it, the mouse driver's pointer.
struct Presentation {
  const base::IndexedPicture* frame = nullptr;
  bool pointer_visible = false;
  int pointer_x = 0, pointer_y = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual bool real_time() const = 0;
  // Appends the events that arrived since the last call.
  virtual void pump(std::vector<base::Event>& out) = 0;
  // The idle real-time program's sleep: returns when host input arrives or
  // after `timeout_ns`, whichever is first.
  virtual void wait_for_input(std::int64_t timeout_ns) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(timeout_ns));
  }
  virtual void present(const Presentation& p) = 0;
  // Moves the host pointer (the mouse driver's set-position call).
  virtual void warp_pointer(int x, int y) = 0;
  // Null when there is no such device.
  virtual SoundOutput* sound_output() { return nullptr; }
  // Opens the sound input of that name, or the default one when `device` is
  // empty; null when there is none or it cannot be opened, and then
  // `error`, if given, says why.
  virtual std::unique_ptr<SoundInput> open_sound_input(const std::string& device,
                                                       std::string* error) {
    (void)device;
    if (error) *error = "this host has no sound input";
    return nullptr;
  }
  // A sound device the program uses went away: `what` names it ("sound
  // input"), for the window's title. The caller tells standard error.
  virtual void sound_device_lost(const std::string& what) { (void)what; }
};

// No window, no sound device: the virtual machine of automation and tests.
class HeadlessHost final : public Host {
 public:
  bool real_time() const override { return false; }
  void pump(std::vector<base::Event>&) override {}
  void present(const Presentation&) override { ++presented_; }
  void warp_pointer(int, int) override {}
  std::uint64_t presented() const { return presented_; }

 private:
  std::uint64_t presented_ = 0;
};

}  // namespace host
