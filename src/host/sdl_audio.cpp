#include "host/sdl_audio.h"

#include <cstdio>

namespace host {

std::unique_ptr<SoundOutput> open_sdl_audio() {
  std::fputs("sonovia: no sound output yet: the tone is silent\n", stderr);
  return nullptr;
}

}  // namespace host
