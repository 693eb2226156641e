/*
 * Computes filter coefficients from a frequency, a Q and a gain. Each kind fills six raw
 * coefficients, which are then divided by a0 so that process() needs no division. The returned
 * filter starts with zero history, and the rate given here must be the rate at which process() is
 * called.
 */
#include "pc/digitizer/biquad.h"

#include <cmath>
#include <numbers>

namespace pc {

Biquad Biquad::design(Kind kind, double rate_hz, double centre_hz, double q, double gain_db) {
  const double w0 = 2 * std::numbers::pi * centre_hz / rate_hz;
  const double cos_w0 = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * q);
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (kind) {
    case Kind::Lowpass:
      b0 = (1 - cos_w0) / 2;
      b1 = 1 - cos_w0;
      b2 = b0;
      a0 = 1 + alpha;
      a1 = -2 * cos_w0;
      a2 = 1 - alpha;
      break;
    case Kind::Highpass:
      b0 = (1 + cos_w0) / 2;
      b1 = -(1 + cos_w0);
      b2 = b0;
      a0 = 1 + alpha;
      a1 = -2 * cos_w0;
      a2 = 1 - alpha;
      break;
    case Kind::Bandpass:
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
      a0 = 1 + alpha;
      a1 = -2 * cos_w0;
      a2 = 1 - alpha;
      break;
    case Kind::Notch:
      b0 = 1;
      b1 = -2 * cos_w0;
      b2 = 1;
      a0 = 1 + alpha;
      a1 = -2 * cos_w0;
      a2 = 1 - alpha;
      break;
    case Kind::Peak: {
      // The numerator's alpha is multiplied by a and the denominator's divided by it, so the gain
      // at the centre is a squared, hence 40 instead of 20: 6 dB gives a = 1.413 and a gain of
      // 1.995.
      const double a = std::pow(10.0, gain_db / 40);
      b0 = 1 + alpha * a;
      b1 = -2 * cos_w0;
      b2 = 1 - alpha * a;
      a0 = 1 + alpha / a;
      a1 = -2 * cos_w0;
      a2 = 1 - alpha / a;
      break;
    }
  }
  Biquad f;
  f.b0_ = b0 / a0;
  f.b1_ = b1 / a0;
  f.b2_ = b2 / a0;
  f.a1_ = a1 / a0;
  f.a2_ = a2 / a0;
  return f;
}

}  // namespace pc
