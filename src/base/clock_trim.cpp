#include "base/clock_trim.h"

#include <algorithm>
#include <cmath>

namespace base {

void ClockTrim::take_gross_offset(double ratio) {
  if (!(ratio > 0)) return;
  // The trim that plays the device's rate as the right one, as a whole.
  const double offset = 1 / ratio - 1;
  if (std::abs(offset - trim_) < kGrossOffset) return;
  gross_ = std::clamp(offset, -kMaxGross, kMaxGross);
  trim_ = gross_;
  integral_ = 0;
}

double ClockTrim::update(double error, double seconds) {
  if (!(seconds > 0)) return trim_;
  filtered_ += (error - filtered_) * std::min(1.0, seconds / kFilterSeconds);
  const double integral =
      std::clamp(integral_ + gain_ * filtered_ * seconds / kIntegralSeconds, -kMaxTrim, kMaxTrim);
  const double want = gross_ + std::clamp(gain_ * filtered_ + integral, -kMaxTrim, kMaxTrim);
  const double slew = kMaxSlewPerSecond * seconds;
  // While the trim cannot move as fast as wanted the integral waits, so it
  // does not run on past the device's offset.
  if (std::abs(want - trim_) <= slew) integral_ = integral;
  trim_ += std::clamp(want - trim_, -slew, slew);
  return trim_;
}

}  // namespace base
