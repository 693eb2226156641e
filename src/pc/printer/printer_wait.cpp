#include "pc/printer/printer_wait.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace pc {

namespace {

Nanos since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

}  // namespace

bool PrinterWait::until(const std::function<bool()>& attempt, int fd, bool serving) const {
  const auto start = std::chrono::steady_clock::now();
  // Some devices poll as ready whether or not they take a byte: after such
  // a poll the next wait sleeps instead, so that the loop never spins.
  bool polled_ready = false;
  for (;;) {
    if (attempt()) return true;
    const Nanos waited = since(start);
    if (waited >= timeout_) return false;
    const Nanos slice = std::min(kSlice, timeout_ - waited);
    const int ms = static_cast<int>((slice + kMillisecond - 1) / kMillisecond);
    const auto before = std::chrono::steady_clock::now();
    pollfd p{fd, POLLOUT, 0};
    const bool poll_fd = fd >= 0 && !polled_ready;
    const int r = poll_fd ? ::poll(&p, 1, ms) : ::poll(nullptr, 0, ms);
    polled_ready = poll_fd && r > 0;
    if (serving && serve_) serve_(since(before));
  }
}

bool takes_bytes(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
}

}  // namespace pc
