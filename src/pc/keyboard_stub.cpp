/*
 * Reports no key, but polls so the machine keeps running.
 */
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {

int kbhit() {
  current().poll(false);
  return 0;
}

int getch() {
  for (;;) current().poll(false);
}

}  // namespace pc
