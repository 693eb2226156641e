// The response graph of up to seven stored sweeps, its cursor readout, and
// the multi-sweep that fills the next column.
#pragma once

#include "base/measurement.h"
#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

using base::kColumns;
using base::kPoints;

extern unsigned char gray[kPoints][kColumns];  // level of point p in column c
extern int tel;                                // points of the sweep last measured
extern int grt;                                // columns in use; while measuring, the column filled
extern int gri;                                // grid on (1) or off (0)
extern int CUg;                                // cursor readout on (1) or off (0)
extern int hx, hy;                             // where the last cursor mark stands
// Every global above back to the value its definition gives.
void reset_graph();

// The store holds sweeps measured over the limits swstart, swstop at the
// multiplier oc, and no others: whatever changes one of these to another
// value empties it first, as start-up leaves it (tel 1, grt 0, every level
// 0), and closes the graph window that showed what it held.
void store_afresh();

void graf(Xv_opaque = nullptr);
void grid(Xv_opaque = nullptr);
void redr(Xv_opaque = nullptr);
void CURGo(Xv_opaque = nullptr);
void CURm(Xv_opaque = nullptr);
void meetmul(Xv_opaque = nullptr);

}  // namespace app
