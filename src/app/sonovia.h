// The main module: start-up, shutdown, the generator state shared by the
// shell, and three small timing routines.
#pragma once

#include "fm/fmdrv.h"

namespace app {

extern int prkeus;         // BIOS printer port of the printout: 0 first, 1 second
extern const char* titel;  // main frame's label and the title screen's first line
extern int FR;             // F-number programmed on FM voice 1
extern int set;            // octave block of voice 1, the multiplier item
extern fm::sbInst test;    // the instrument of FM voice 1

void main(int argc, char** argv);
void init_sound();
void stop();
void screen();
void wait_sync();
void tiny_delay(int d);
int max(int a, int b);

}  // namespace app
