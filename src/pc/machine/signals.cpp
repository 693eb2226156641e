/*
 * Signals reach the program as two atomic flags that the take methods read and clear, so repeats
 * between two reads count once. The replaced dispositions sit in single file-level slots, so a
 * second SignalWatch alive at the same time would overwrite what the first must restore. Exit
 * hooks form a doubly linked list, drained by one atexit callback.
 */
#include "pc/machine/signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace pc {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> terminated{false};

constexpr int kTerminating[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1,
                                SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU};

extern "C" void on_signal(int sig) {
  if (sig == SIGINT)
    interrupted.store(true);
  else
    terminated.store(true);
}

struct sigaction previous_int, previous_xfsz, previous_terminating[std::size(kTerminating)];

// The newest hook; a plain pointer, so nothing of it is destroyed before
// the hooks run at exit.
ExitHook* newest_hook = nullptr;

}  // namespace

SignalWatch::SignalWatch() {
  // Zeroed flags leave out SA_RESTART, so a blocking call cut short by a signal can return EINTR.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &previous_int);
  for (std::size_t i = 0; i < std::size(kTerminating); ++i)
    sigaction(kTerminating[i], &sa, &previous_terminating[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_xfsz);
}

SignalWatch::~SignalWatch() {
  sigaction(SIGINT, &previous_int, nullptr);
  for (std::size_t i = 0; i < std::size(kTerminating); ++i)
    sigaction(kTerminating[i], &previous_terminating[i], nullptr);
  sigaction(SIGXFSZ, &previous_xfsz, nullptr);
}

bool SignalWatch::take_interrupt() {
  return interrupted.exchange(false);
}
bool SignalWatch::take_terminate() {
  return terminated.exchange(false);
}

void ExitHook::run_all() {
  // Each hook runs once: one that calls exit() again does not start over.
  while (ExitHook* hook = newest_hook) {
    // Unlinked before it runs: a nested exit() finds the next hook, and this hook's destructor
    // then has no neighbours to patch.
    newest_hook = hook->older_;
    if (newest_hook) newest_hook->newer_ = nullptr;
    hook->older_ = nullptr;
    hook->run_();
  }
}

ExitHook::ExitHook(std::function<void()> run) : run_(std::move(run)), older_(newest_hook) {
  static const bool registered = std::atexit(run_all) == 0;
  (void)registered;
  if (older_) older_->newer_ = this;
  newest_hook = this;
}

// Patches both neighbours, so hooks may be destroyed in any order.
ExitHook::~ExitHook() {
  if (newer_) newer_->older_ = older_;
  if (older_) older_->newer_ = newer_;
  if (newest_hook == this) newest_hook = older_;
}

}  // namespace pc
