// The run-time library's console input: kbhit and getch over the BIOS
// keyboard buffer (an extended key reads as 0, then its scan code).
#pragma once

namespace pc {

int kbhit();
int getch();

}  // namespace pc
