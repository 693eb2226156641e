// The oscilloscope of the sampled input, drawn in the graph window.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int scop;  // 1 while the oscilloscope runs: the graph draws as a scope
// The global above back to the value its definition gives.
void reset_scope();

void Scope(Xv_opaque = nullptr);

}  // namespace app
