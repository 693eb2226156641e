/*
 * Passes the calls on to the DOS services of the current machine, which hold the vectors and the
 * break settings.
 */
#include "pc/dos/dos.h"

#include "pc/machine/machine.h"

namespace pc {

InterruptHandler getvect(int interruptno) {
  return current().dos().vectors().get(interruptno);
}
void setvect(int interruptno, InterruptHandler isr) {
  current().dos().vectors().set(interruptno, isr);
}
std::int8_t* indos_flag() {
  return current().dos().indos();
}
// Any non-zero value switches checking on: setcbrk(5) returns 5, but getcbrk then gives 1.
int setcbrk(int cbrkvalue) {
  current().dos().set_break_checking(cbrkvalue != 0);
  return cbrkvalue;
}
int getcbrk() {
  return current().dos().break_checking() ? 1 : 0;
}
void ctrlbrk(int (*handler)()) {
  current().dos().set_break_handler(handler);
}

}  // namespace pc
