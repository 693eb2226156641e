// Frequency sweeps between two marked limits, the sweep step they share
// with the measuring sweeps, and the multiplier lock.
#pragma once

#include "base/sweep_points.h"

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern int swstart, swstop;  // sweep limits, F-numbers
extern float SS;             // F-number of the running sweep, with its fraction
extern int lo;               // sweep law: 0 linear, 1 logarithmic
extern int de;               // hold time multiplier
extern int del;              // hold time of one step, ms
extern int swda, swua;       // start, stop marked since the last sweep
extern int ocgo;             // 1: the multiplier may change; 0: locked
// Every global above back to the value its definition gives.
void reset_sweep();

void sweepd(Xv_opaque = nullptr);
void sweepu(Xv_opaque = nullptr);
void sweeptime(Xv_opaque obj);
void sweeptx(Xv_opaque obj);
void SetSwlo(Xv_opaque obj);
void sweepgo(Xv_opaque = nullptr);
void sweepgofr(Xv_opaque = nullptr);

// Shared by the sweeps of the measuring commands.
// 0, with the notice in the notice window, when the free heap is 30000
// bytes or less.
int sweep_memory();
// 1 when a sweep may not start: too little heap, or equal limits (which
// release the multiplier lock).
int sweep_refused();
// One step: set, hold, advance by the law, wrap, set again; `wrapped`, when
// given, runs at a wrap before the new F-number is set.
void sweepstep(void (*wrapped)());
// Closes the frequency window and shows the limits in the "start/stop" one.
void show_limits(int sync);
// The most points a sweep between the limits leaves in the store.
using base::kMostPoints;
using base::most_points;
// After the tone is keyed off: the chip back on the generator's F-number FR,
// the readout's colour back, the lock released, the limits' window closed.
void end_sweep();

}  // namespace app
