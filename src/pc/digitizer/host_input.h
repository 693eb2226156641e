// The digitizer input from the host's sound input (--input host). Captured
// sample k stands at device time origin + k / rate, the origin placed when the
// first sound arrives so that the newest sample is a little ahead of the
// clock; a conversion at t waits until the sample for t has arrived. The
// sound card's clock and ours drift apart: when the newest sample falls behind
// the clock, or runs far ahead, the origin is placed afresh (a jump of a few
// tens of milliseconds in the input, every few minutes at most).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host.h"
#include "pc/digitizer/adc_input.h"
#include "pc/machine/clock.h"

namespace pc {

class HostInput final : public AdcInput {
 public:
  // How far the newest sample stands ahead of the clock when the sound starts:
  // room for the capture's jitter, so conversions seldom wait.
  static constexpr Nanos kSlack = 30 * kMillisecond;
  static constexpr Nanos kMaxLead = 4 * kSlack;
  static constexpr std::size_t kHistory = 1 << 17;

  HostInput(std::unique_ptr<host::SoundInput> input, Clock& clock);

  std::uint8_t sample(Nanos t) override;
  // Takes what arrived, so that the capture never piles up.
  void serve(Nanos) override { drain(); }

  // How far the newest sample stands ahead of device time `now`.
  Nanos lead(Nanos now) const;

 private:
  void drain();
  bool wait_for_more();
  std::int64_t index_at(Nanos t) const;
  // Device time that `samples` take at the line out's rate.
  static Nanos time_of(std::int64_t samples);

  std::unique_ptr<host::SoundInput> input_;
  Clock& clock_;
  std::vector<std::int16_t> history_;
  std::int64_t taken_ = 0;
  Nanos origin_ = 0;
  bool failed_ = false;
};

}  // namespace pc
