// The tone's frequency: the set frequency and its step, the range
// multiplier, the frequency window, and the tone on and off.
#pragma once

#include "base/tone_frequency.h"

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

using base::kToneMultiple;

// The frequency in Hz of F-number `n`, with its fraction, at multiplier
// `factor`: n / om x factor in double precision, given as the readouts
// take it.
float hertz(float n, float factor);
// The same at the current multiplier.
float hertz(float n);
// The frequency the chip sounds for F-number `n` at multiplier `factor`.
using base::sounding_hertz;

}  // namespace app
