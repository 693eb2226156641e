// Signals held around a write. A write to a pipe nobody reads raises
// SIGPIPE, one past the file size limit SIGXFSZ, and either ends the program
// unless it is blocked. While a WriteSignalsHeld lives, this thread's writes
// fail with EPIPE or EFBIG instead, and such a signal is taken away when it
// goes. While an EndingSignalsHeld lives, a signal that would end the
// program waits, so that a file written whole is published or its temporary
// removed first; it takes its course when the holder goes.
#pragma once

#include <signal.h>

namespace base {

class WriteSignalsHeld {
 public:
  WriteSignalsHeld();
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;
  ~WriteSignalsHeld();

 private:
  sigset_t old_{};
};

class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld();

 private:
  sigset_t old_{};
};

}  // namespace base
