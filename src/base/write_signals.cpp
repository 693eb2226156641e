#include "base/write_signals.h"

#include <pthread.h>

#include <cstddef>
#include <ctime>

namespace base {

namespace {

constexpr int kHeld[] = {SIGPIPE, SIGXFSZ};
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                           SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU};

// Blocks `signals` on this thread; the mask before goes to `old`.
template <std::size_t N>
void block(const int (&signals)[N], sigset_t* old) {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : signals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, old);
}

}  // namespace

WriteSignalsHeld::WriteSignalsHeld() {
  block(kHeld, &old_);
}

WriteSignalsHeld::~WriteSignalsHeld() {
  // One not blocked before cannot have been pending before: what is pending
  // now came from the writes made meanwhile.
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (int sig : kHeld) {
      if (!sigismember(&pending, sig) || sigismember(&old_, sig)) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      const timespec now{};
      sigtimedwait(&one, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
  block(kEnding, &old_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace base
