// Level measurement through the digitizer and the response sweep.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void SWgo(Xv_opaque = nullptr);

}  // namespace app
