// Measurement files and the file picker.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void loadmenu(Xv_opaque = nullptr);
void savename(Xv_opaque obj);

}  // namespace app
