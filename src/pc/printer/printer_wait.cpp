#include "pc/printer/printer_wait.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace pc {

bool PrinterWait::until(const std::function<bool()>& attempt, int fd, bool serving) const {
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  // Every moment of the wait is handed on once, up to the time-out too, so
  // device time passes exactly as the wait did.
  auto handed = start;
  auto hand_on = [&](Steady::time_point now) {
    if (serving && serve_)
      serve_(std::chrono::duration_cast<std::chrono::nanoseconds>(now - handed).count());
    handed = now;
  };
  // Some devices poll as ready whether or not they take a byte: after such
  // a poll the next wait sleeps instead, so that the loop never spins.
  bool polled_ready = false;
  for (;;) {
    if (attempt()) return true;
    const auto now = Steady::now();
    const Nanos waited = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
    if (waited >= timeout_) {
      hand_on(now);
      return false;
    }
    const Nanos slice = std::min(kSlice, timeout_ - waited);
    const int ms = static_cast<int>((slice + kMillisecond - 1) / kMillisecond);
    pollfd p{fd, POLLOUT, 0};
    const bool poll_fd = fd >= 0 && !polled_ready;
    const int r = poll_fd ? ::poll(&p, 1, ms) : ::poll(nullptr, 0, ms);
    polled_ready = poll_fd && r > 0;
    hand_on(Steady::now());
  }
}

bool takes_bytes(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
}

}  // namespace pc
