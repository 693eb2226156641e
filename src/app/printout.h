// The graph printed on the dot-matrix printer.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void print(Xv_opaque = nullptr);
void gratext(Xv_opaque obj);

}  // namespace app
