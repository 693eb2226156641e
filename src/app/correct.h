// Reference correction: a sweep through the chain gives a factor per point,
// by which later measurements' signals (their levels above the zero) are
// multiplied.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

inline constexpr int kCorrectionPoints = 1000;
// The reference sweep's points: F-numbers 1 to 998 of block 7.
inline constexpr int kReferencePoints = 998;

extern float COR[kCorrectionPoints];  // the factor of each table position
extern int COr;                       // correction on (1) or off (0)
extern int ir;                        // table position of the measurement
extern float ijkfreq;                 // reference frequency in Hz
// The levels of the last reference sweep: point p is F-number p + 1 of
// block 7. Kept apart from the store, whose sweeps it would not match.
extern unsigned char refgray[kReferencePoints];
// Every global above back to the value its definition gives: COR all 0, as
// before start-up sets it to 1.
void reset_correct();

void SetCor(Xv_opaque obj);
void swcor(Xv_opaque = nullptr);

}  // namespace app
