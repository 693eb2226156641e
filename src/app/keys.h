// The keyboard commands: the toolkit's key hook.
#pragma once

#include "toolkit/wintk.h"

namespace app {

void Keys();

// Runs `draw` with `frame` on top, where it may lie under other frames, and
// leaves the stacking as it was.
void draw_in_place(toolkit::Xv_opaque frame, void (*draw)());

}  // namespace app
