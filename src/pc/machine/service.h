// The parts of the machine that act at service points: devices with their own
// schedule (the timer tick, the display's retrace, the sound renderer) and the
// models that take host input (keyboard, mouse).
#pragma once

#include <limits>

#include "base/event.h"
#include "pc/machine/clock.h"

namespace pc {

inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();

class ServiceClient {
 public:
  virtual ~ServiceClient() = default;
  // Host input, in the order it arrived.
  virtual void on_event(const base::Event&) {}
  // Does what is due by device time `now`.
  virtual void serve(Nanos /*now*/) {}
  // Device time of the next thing scheduled here, or kNever.
  virtual Nanos next_event(Nanos /*now*/) const { return kNever; }
};

}  // namespace pc
