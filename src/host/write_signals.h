// A write to a pipe nobody reads raises SIGPIPE, one past the file size limit
// SIGXFSZ, and either ends the program unless it is blocked. While a
// WriteSignalsHeld lives, this thread's writes fail with EPIPE or EFBIG
// instead, and such a signal is taken away when it goes.
#pragma once

#include <signal.h>

namespace host {

class WriteSignalsHeld {
 public:
  WriteSignalsHeld();
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;
  ~WriteSignalsHeld();

 private:
  sigset_t old_{};
};

}  // namespace host
