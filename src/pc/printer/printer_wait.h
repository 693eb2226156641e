// How a printer port waits for a destination that takes no byte now (a FIFO
// nobody reads, a print command that does not read its input): in short
// slices, with the machine served between them so that the program stays
// alive (signals and script events are taken), and no longer than the
// port's time-out, after which the printer counts as not ready.
#pragma once

#include <functional>

#include "pc/machine/clock.h"

namespace pc {

// What became of a byte sent to a destination.
enum class Delivery { Sent, Failed, TimedOut };

class PrinterWait {
 public:
  // A PC's printer port gives up on a printer that takes no byte this long.
  static constexpr Nanos kDefaultTimeout = 5 * kSecond;
  // The longest the program goes unserved while it waits.
  static constexpr Nanos kSlice = 20 * kMillisecond;

  // `serve` is handed the real time each slice took; it may be empty.
  explicit PrinterWait(std::function<void(Nanos)> serve = {}) : serve_(std::move(serve)) {}

  Nanos timeout() const { return timeout_; }
  void set_timeout(Nanos t) { timeout_ = t; }

  // Calls `attempt` until it says it is done, waiting between tries for `fd`
  // to take bytes (or a slice of time, for fd -1). False when the time-out
  // passed first. `serving` false: the machine is not served (it is going).
  bool until(const std::function<bool()>& attempt, int fd, bool serving = true) const;

 private:
  std::function<void(Nanos)> serve_;
  Nanos timeout_ = kDefaultTimeout;
};

// Whether `fd` takes a byte now.
bool takes_bytes(int fd);

}  // namespace pc
