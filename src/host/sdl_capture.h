// The host's sound input through SDL2: the default capture device, converted
// to mono 16-bit at the line out's rate by an SDL_AudioStream.
#pragma once

#include <memory>

#include "host/host.h"

namespace host {

// Null when there is no capture device (or it cannot be opened).
std::unique_ptr<SoundInput> open_sdl_capture();

}  // namespace host
