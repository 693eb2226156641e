// Level measurement through the digitizer, and the response sweeps that
// store a level per frequency point.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

// The level of silence, the zero of the unsigned samples: a level's signal
// is what it has above this.
inline constexpr int kZeroLevel = 128;

extern int gra[10];  // the last ten levels, for the spike filter
extern int is;       // next place in gra
extern float XS;     // x of the current point in the live trace
extern float PL;     // live trace pixels per F-number
// Every global above back to the value its definition gives.
void reset_measure();

int testsb(int fri);
void SWgo(Xv_opaque = nullptr);
void swgomes();
void swmes();

// One point of a measuring pass at SS: set, hold, measure into `level`
// (point tel of the store's `column`, as the detector keeps it), and on to
// the next point tel.
void measure_point(unsigned char& level, int column);
// Opens the "SweepGraf" window in front with a fresh trace in `colour`.
void start_trace(int colour);

}  // namespace app
