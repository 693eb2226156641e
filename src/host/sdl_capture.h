// The host's sound input through SDL2: a capture device (the system's
// default one unless named), converted to mono 16-bit at the line out's rate
// by an SDL_AudioStream.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

// Opens the capture device of that name, or the default one when `device` is
// empty. Null when there is none, it cannot be opened or its device or
// server does not answer; then `error`, if given, says why.
std::unique_ptr<SoundInput> open_sdl_capture(const std::string& device = {},
                                             std::string* error = nullptr);

}  // namespace host
