// The host's sound output through SDL2: the line out at the chip's rate goes
// through a single-producer single-consumer ring (about one callback deep) to
// SDL's audio callback, which resamples it to the device's rate as it plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// Opens the sound output device of that name (as list_sdl_audio_devices
// gives it), or the system's default one when `device` is empty, and starts
// it. When it cannot be opened (or its device or server does not answer) it
// prints one line naming the device and saying the tone is silent, and
// returns null; the program then runs on without sound. Call it from the
// main thread, which then is the only producer (SoundOutput::push).
std::unique_ptr<SoundOutput> open_sdl_audio(const std::string& device = {});

// The host's sound devices by the names the device options take.
struct SoundDevices {
  std::string driver;  // SDL's audio driver, whose names these are
  std::vector<std::string> outputs, inputs;
};
// Empty on success; else why the host's sound system cannot be started (or
// does not answer).
std::string list_sdl_audio_devices(SoundDevices& devices);

// What the output has seen, for the benchmarks and the curious.
struct SoundOutputStats {
  std::uint64_t underruns = 0;  // callbacks that found the ring dry
  std::uint64_t dropped = 0;    // samples a full ring could not take
  std::uint64_t skipped = 0;    // samples skipped to hold the latency
  std::uint64_t stretched = 0;  // samples short that a callback's stretch made up
  std::uint64_t played = 0;     // line-out samples passed to the device
  std::uint64_t queued = 0;     // line-out samples in the ring now, not yet played
  int device_rate = 0;
  std::size_t start_level = 0;  // the ring's level that playing starts at
};
// For an output made by open_sdl_audio; zeros for any other.
SoundOutputStats sound_output_stats(const SoundOutput& out);

}  // namespace host
