#include "pc/machine/signals.h"

#include <atomic>
#include <csignal>

namespace pc {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> terminated{false};

extern "C" void on_signal(int sig) {
  if (sig == SIGINT) interrupted.store(true);
  if (sig == SIGTERM) terminated.store(true);
}

struct sigaction previous_int, previous_term;

}  // namespace

SignalWatch::SignalWatch() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &previous_int);
  sigaction(SIGTERM, &sa, &previous_term);
}

SignalWatch::~SignalWatch() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
}

bool SignalWatch::take_interrupt() {
  return interrupted.exchange(false);
}
bool SignalWatch::take_terminate() {
  return terminated.exchange(false);
}

}  // namespace pc
