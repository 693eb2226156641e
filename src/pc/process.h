// Program end and time: the run-time library's exit, atexit, abort, delay.
#pragma once

namespace pc {

[[noreturn]] void exit(int status);
int atexit(void (*fn)());
[[noreturn]] void abort();
void delay(unsigned milliseconds);

}  // namespace pc

namespace pc {

// One iteration of a busy counting loop: one microsecond of device time.
void loop_cycle();

}  // namespace pc
