// The screen saved as a PCX picture.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void pcxname(Xv_opaque obj);

}  // namespace app
