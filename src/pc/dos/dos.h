// The DOS calls of the timer service, under the run-time library's names:
// interrupt vectors, the InDOS byte (function 34h), break checking (33h) and
// the Ctrl-Break handler (vector 23h).
#pragma once

#include <cstdint>

#include "pc/bus/interrupt_vectors.h"

namespace pc {

InterruptHandler getvect(int interruptno);
void setvect(int interruptno, InterruptHandler isr);
std::int8_t* indos_flag();
// Break checking at every DOS call (1) or at console I/O only (0).
int setcbrk(int cbrkvalue);
int getcbrk();
// `handler` is called on Ctrl-C; returning zero ends the program.
void ctrlbrk(int (*handler)());

}  // namespace pc
