// The tone's frequency: the set frequency and its step, the range
// multiplier, the frequency window, and the tone on and off.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

// Handlers take the widget that called them; the keys call them with none.
void frequ(Xv_opaque = nullptr);
void freqd(Xv_opaque = nullptr);
void FS(Xv_opaque obj);
void OCT(Xv_opaque obj);
void Sizer(Xv_opaque obj);
// The generator at the multiplier `value` (0.5 to 32) that a measurement
// file's limits belong to, as choosing it in the setting leaves it: the
// chip's block, the item shown, the readout. The lock of marked limits does
// not hold it back, and the store is the caller's to fill.
void take_multiplier(float value);
void aan(Xv_opaque = nullptr);
void uit(Xv_opaque = nullptr);

// The multiple of both operators of the tone's instrument: they run at four
// times the F-number's frequency.
inline constexpr int kToneMultiple = 4;

// The frequency in Hz of F-number `n`, with its fraction, at multiplier
// `factor`: n / om x factor in double precision, given as the readouts
// take it.
float hertz(float n, float factor);
// The same at the current multiplier.
float hertz(float n);
// The frequency the chip sounds for F-number `n` at multiplier `factor`
// (block 2 is multiplier 1): n x 49716 / 2^(20 - block) x kToneMultiple.
// The readouts' om puts it 0.52 % higher: 577 reads 440.0 and sounds 437.72.
double sounding_hertz(float n, float factor);

}  // namespace app
