// The tone's level as an attenuation in 0.75 dB steps, its waveform, and
// bursts of it.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

void leveld(Xv_opaque = nullptr);
void levelu(Xv_opaque = nullptr);
void LSizer(Xv_opaque obj);
void Setwave(Xv_opaque obj);
void burston(Xv_opaque obj);
void burstoff(Xv_opaque obj);
void burstgo(Xv_opaque = nullptr);

}  // namespace app
