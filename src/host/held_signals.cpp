/*
 * Blocks the ending signals on the calling thread and ignores SIGXFSZ process-wide, until the
 * destructor puts both back.
 */
#include "host/held_signals.h"

#include <initializer_list>

namespace host {

HeldSignals::HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int sig :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU})
    sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &previous_mask_);
  struct sigaction ignore {};
  // Ignored rather than blocked, so the write fails with EFBIG and no signal is left pending.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_xfsz_);
}

HeldSignals::~HeldSignals() {
  sigaction(SIGXFSZ, &previous_xfsz_, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace host
