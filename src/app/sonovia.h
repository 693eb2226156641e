// The main module: start-up, shutdown, the generator state shared by the
// shell, and three small timing routines.
#pragma once

#include "base/measurement.h"
#include "fm/fmdrv.h"

namespace app {

// The generator state shared by the shell, the tone generator and the sweeps.
extern float fr;            // set frequency in Hz at multiplier 1
extern float s;             // frequency step in Hz at multiplier 1
extern int FR;              // F-number programmed on FM voice 1 (0 to 1023)
extern const float om;      // F-number units per Hz at multiplier 1
extern float oc;            // multiplier factor, 0.5 to 32
extern int set;             // octave block of voice 1, the multiplier item
extern int oldset;          // the last multiplier item accepted
extern int lev, co;         // carrier and modulator total levels, 0 to 63
extern int discolor;        // colour of the frequency digits
extern int siz;             // scale of the digits in the frequency window
extern int on;              // tone state as the Enter key toggles it
extern int burn, burf;      // burst on and off times, in 10 ms
extern fm::sbInst test;     // the instrument of FM voice 1
extern int prkeus;          // BIOS printer port of the printout: 0 first, 1 second
extern const char* titel;   // main frame's label and the title screen's first line
extern char swetekst[12];   // label of the sweep-graph window
extern char graftitel[64];  // title of the graph window: room for any title given
// Every global above back to the value its definition gives.
void reset_sonovia();

// The chip's F-numbers are 10 bits: FR and the sweep limits stay within them.
using base::kMaxFNumber;

void main(int argc, char** argv);
void init_sound();
void stop();
void screen();
void wait_sync();
void tiny_delay(int d);
int max(int a, int b);

}  // namespace app
