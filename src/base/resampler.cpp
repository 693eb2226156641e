/*
 * Produces each output sample from the last four inputs, with phase_ and history_ kept between
 * calls so that a stream can come in blocks of any size.
 */
#include "base/resampler.h"

#include <algorithm>
#include <cmath>

namespace base {

Resampler::Resampler(int in_rate, int out_rate)
    : step_(static_cast<double>(in_rate) / static_cast<double>(out_rate)) {}

Resampler::Result Resampler::process(const std::int16_t* in, std::size_t count, std::int16_t* out,
                                     std::size_t room) {
  Result r;
  const double step = step_ * (1.0 + trim_);
  while (r.produced < room) {
    // Whole steps of phase_ are paid for in input: with a step of 1.5 from phase 0, the next
    // outputs take one sample, then two.
    while (phase_ >= 1.0) {
      if (r.consumed == count) return r;
      history_ = {history_[1], history_[2], history_[3], static_cast<float>(in[r.consumed++])};
      phase_ -= 1.0;
    }
    const float t = static_cast<float>(phase_);
    const float p0 = history_[0], p1 = history_[1], p2 = history_[2], p3 = history_[3];
    const float v =
        p1 +
        0.5f * t *
            ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0)));
    // The cubic can overshoot its inputs, hence the clamp.
    out[r.produced++] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    phase_ += step;
  }
  return r;
}

}  // namespace base
