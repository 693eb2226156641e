// The response graph of up to seven stored sweeps, and its cursor.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int grt;  // the column of the store being filled

void meetmul(Xv_opaque = nullptr);
void grid(Xv_opaque = nullptr);
void redr(Xv_opaque = nullptr);
void CURGo(Xv_opaque = nullptr);
void graf(Xv_opaque obj);
void CURm(Xv_opaque obj);

}  // namespace app
