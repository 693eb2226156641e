// The graph window printed on an ESC/P dot-matrix printer, a quarter turn
// round, and the graph title that goes with it.
#pragma once

#include "pc/display/graphics.h"
#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern pc::viewporttype GI;  // the viewport saved while printing
// The global above back to the value its definition gives.
void reset_printout();

void print(Xv_opaque = nullptr);
void prtout(int kar);
void prtstr(const char* text);
void gratext(Xv_opaque obj);

}  // namespace app
