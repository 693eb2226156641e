/*
 * Hands program end, exit handlers and delays to the current machine, and spends and reads device
 * time on its clock.
 */
#include "pc/dos/process.h"

#include "pc/machine/machine.h"

namespace pc {

void exit(int status) {
  current().exit(status);
}
int atexit(void (*fn)()) {
  return current().atexit(fn);
}
void abort() {
  current().abort();
}
void delay(unsigned milliseconds) {
  current().delay(milliseconds);
}

}  // namespace pc

namespace pc {

void loop_cycle() {
  current().clock().spend(kMicrosecond);
}

// Integer division drops any part of a microsecond.
long long device_time_us() {
  return current().clock().now() / kMicrosecond;
}

}  // namespace pc
