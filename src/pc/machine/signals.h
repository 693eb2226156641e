// Ends from outside the program: signals turned into flags the service point
// reads, and exit() called from inside a library.
#pragma once

#include <functional>

namespace pc {

// Installs the handlers for its lifetime: SIGINT is a break; SIGTERM, and
// the other signals whose default would kill the process unannounced
// (SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU),
// ask the program to end as closing its window does. SIGXFSZ is ignored: a
// write past the file size limit fails, and the writer reports it. A
// signal handler can only reach static storage, so the flags behind this
// class are file-level atomics.
class SignalWatch {
 public:
  SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch();

  bool take_interrupt();  // SIGINT since the last call
  bool take_terminate();  // a terminating signal since the last call
};

// Work done if the process ends through exit() while this lives: Xlib ends
// the process so when the display goes away, from inside the host's call,
// and no destructor of the machine runs then. Hooks run newest first, on
// the thread that called exit(); an orderly end destroys them unrun.
class ExitHook {
 public:
  explicit ExitHook(std::function<void()> run);
  ExitHook(const ExitHook&) = delete;
  ExitHook& operator=(const ExitHook&) = delete;
  ~ExitHook();

 private:
  static void run_all();
  std::function<void()> run_;
  ExitHook* older_ = nullptr;
  ExitHook* newer_ = nullptr;
};

}  // namespace pc
