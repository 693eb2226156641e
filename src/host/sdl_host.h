// The real-time host: an SDL2 window with sound, keyboard and mouse.
#pragma once

#include <memory>
#include <stdexcept>

#include "host/host.h"
#include "pc/machine/machine_config.h"

namespace host {

// The host cannot run here (no display reachable); the message says why.
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::unique_ptr<Host> make_sdl_host(const pc::MachineConfig& config);

}  // namespace host
