// The oscilloscope of the sampled input.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void Scope(Xv_opaque = nullptr);

}  // namespace app
