// Reading the seven-segment readouts off a shot, as a user reads them.
#pragma once

#include <string>

#include "pc/display/screen.h"

namespace e2e {

// Where a readout's viewport starts on the screen.
struct Readout {
  int left = 0, top = 0;
};

// The canvases of the frequency and the attenuation windows where they open.
inline constexpr Readout kFrequencyReadout{18, 373}, kAttenuationReadout{418, 373};

struct Reading {
  std::string text;  // digits and the point; ' ' for a cell that shows nothing
  int colour = -1;   // the lit segments' colour, -1 when nothing is lit
};

// The number on line `line` (0 or 1) drawn at scale `z`: each cell's
// segments probed at their middles on the first of the thick strokes.
Reading read_readout(const pc::ComposedFrame& f, Readout r, int z, int line = 0);

}  // namespace e2e
