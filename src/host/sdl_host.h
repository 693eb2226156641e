// The real-time host: an SDL2 window with sound, keyboard and mouse.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "host/host.h"

namespace host {

// The host cannot run here (no display reachable); the message says why.
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the window and its sound devices are to be.
struct WindowOptions {
  int scale = 0;  // 0: the largest whole factor that fits the display
  bool fullscreen = false;
  bool sound_output = true;  // false: no sound device is opened, the run is silent
  // The sound output by name; empty: the system's default device.
  std::string output_device;
  // The picture before the first one presented, and the largest one: the
  // window's scale fits it to the display, the pointer stays within it.
  int first_width = 640, first_height = 400;
  int largest_width = 640, largest_height = 480;
};

std::unique_ptr<Host> make_sdl_host(const WindowOptions& options);

}  // namespace host
