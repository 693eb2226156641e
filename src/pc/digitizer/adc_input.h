// The digitizer's analogue input: what the sampling side of the card hears,
// as 8-bit unsigned codes with 80h the zero level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "pc/machine/clock.h"
#include "pc/machine/service.h"
#include "pc/sound/sample_sink.h"

namespace pc {

inline constexpr std::uint8_t kAdcZero = 0x80;

// Index of the sample at the line out's rate that is current at device time t.
constexpr std::int64_t sample_index_at(Nanos t) {
  return (t / kSecond) * kLineOutRate + (t % kSecond) * kLineOutRate / kSecond;
}

// An analogue value in ADC steps around the zero level, converted and clipped.
inline std::uint8_t adc_code(double lsb) {
  if (!(lsb > -200.0)) return 0;  // also NaN
  return static_cast<std::uint8_t>(std::clamp(std::floor(kAdcZero + lsb + 0.5), 0.0, 255.0));
}

// A 16-bit full-scale signal on the 8-bit converter's full scale.
inline std::uint8_t adc_code_of_pcm(std::int16_t sample) {
  return adc_code(sample / 256.0);
}

class AdcInput : public ServiceClient {
 public:
  // The converter's code for the input at device time `t`. Times come in
  // increasing order, never ahead of the clock.
  virtual std::uint8_t sample(Nanos t) = 0;
  // What the converter hears at full resolution, in its steps around the
  // zero, at line-out samples first .. first + out.size() - 1 (times already
  // converted or passed); false when the input no longer has them.
  virtual bool levels(std::int64_t first, std::span<double> out) {
    (void)first;
    (void)out;
    return false;
  }
};

}  // namespace pc
