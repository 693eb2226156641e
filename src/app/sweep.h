// Frequency sweeps between two marked limits, and the multiplier lock.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int ocgo;  // 1: the multiplier may change; 0: a sweep limit is marked

void sweepd(Xv_opaque = nullptr);
void sweepu(Xv_opaque = nullptr);
void sweepgo(Xv_opaque = nullptr);
void sweepgofr(Xv_opaque = nullptr);
void SetSwlo(Xv_opaque obj);
void sweeptime(Xv_opaque obj);
void sweeptx(Xv_opaque obj);

}  // namespace app
