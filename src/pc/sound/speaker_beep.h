// A beep the machine itself makes on the PC speaker (the BIOS's full
// keyboard buffer): on now, off again after its duration, with no waiting.
#pragma once

#include "pc/machine/clock.h"
#include "pc/machine/service.h"
#include "pc/sound/line_out.h"

namespace pc {

class SpeakerBeep final : public ServiceClient {
 public:
  SpeakerBeep(LineOut& line_out, Clock& clock) : line_out_(line_out), clock_(clock) {}

  void start(unsigned frequency_hz, unsigned duration_ms) {
    line_out_.sound(frequency_hz);
    off_at_ = clock_.now() + Nanos(duration_ms) * kMillisecond;
  }
  void serve(Nanos now) override {
    if (now < off_at_) return;
    line_out_.nosound();
    off_at_ = kNever;
  }
  Nanos next_event(Nanos) const override { return off_at_; }

 private:
  LineOut& line_out_;
  Clock& clock_;
  Nanos off_at_ = kNever;
};

}  // namespace pc
