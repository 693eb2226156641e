// SIGINT and SIGTERM turned into flags the service point reads.
#pragma once

namespace pc {

// Installs the handlers for its lifetime. A signal handler can only reach
// static storage, so the flags behind this class are file-level atomics.
class SignalWatch {
 public:
  SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch();

  bool take_interrupt();  // SIGINT since the last call
  bool take_terminate();  // SIGTERM since the last call
};

}  // namespace pc
