// The oscilloscope of the sampled input, drawn in the graph window.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int scop;  // 1 while the oscilloscope runs: the graph draws as a scope

void Scope(Xv_opaque = nullptr);

}  // namespace app
