#include "host/sdl_host.h"

namespace host {

std::unique_ptr<Host> make_sdl_host(const pc::MachineConfig&) {
  throw Unavailable("the window is not built yet");
}

}  // namespace host
