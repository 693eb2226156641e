// The main module: start-up, shutdown, the generator state shared by the
// shell, and three small timing routines.
#pragma once

namespace app {

extern int prkeus;         // BIOS printer port of the printout: 0 first, 1 second
extern const char* titel;  // main frame's label and the title screen's first line

void main(int argc, char** argv);
void stop();
void screen();
void wait_sync();
void tiny_delay(int d);
int max(int a, int b);

}  // namespace app
