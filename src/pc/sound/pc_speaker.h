// The PC speaker as the run-time library's sound(hz) drives it: timer 2 of
// the PIT divides 1193182 Hz by a 16-bit count and the speaker follows that
// square wave. Rendered at the line out's rate and mixed into it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class PcSpeaker {
 public:
  static constexpr double kPitHz = 1193182.0;
  static constexpr std::int16_t kAmplitude = 4096;

  // On at the frequency the PIT makes of `hz`; 0 is off (the divisor would
  // be undefined).
  void sound(unsigned hz);
  void nosound() { on_ = false; }
  bool on() const { return on_; }
  double frequency_hz() const { return frequency_hz_; }

  // Adds `count` samples of the speaker to `mix`.
  void mix_into(std::int32_t* mix, std::size_t count);

 private:
  bool on_ = false;
  double frequency_hz_ = 0.0;
  double phase_ = 0.0;  // in periods, 0 to 1
};

}  // namespace pc
