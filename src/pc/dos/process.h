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
// Device time since the machine started, in microseconds: what the
// program's own timing loops are measured in.
long long device_time_us();

}  // namespace pc
