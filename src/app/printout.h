// The graph window printed on an ESC/P dot-matrix printer, a quarter turn
// round, and the graph title that goes with it.
#pragma once

#include "pc/display/graphics.h"
#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern pc::viewporttype GI;  // the viewport saved while printing

void print(Xv_opaque = nullptr);
void prtout(int kar);
void prtstr(const char* s);
void gratext(Xv_opaque obj);

}  // namespace app
