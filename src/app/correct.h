// Reference correction: a sweep through the chain gives a factor per point.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int COr;          // correction on (1) or off (0)
extern float COR[1000];  // the factor of each point
extern float ijkfreq;    // reference frequency in Hz

void SetCor(Xv_opaque obj);
void swcor(Xv_opaque = nullptr);

}  // namespace app
