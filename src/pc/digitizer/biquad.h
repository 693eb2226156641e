// Second-order filter sections after the audio-EQ cookbook (bilinear
// transform with frequency prewarping), run in direct form I.
#pragma once

namespace pc {

class Biquad {
 public:
  enum class Kind { Lowpass, Highpass, Bandpass, Notch, Peak };

  // `gain_db` counts for Peak only. Bandpass has 0 dB at its centre.
  static Biquad design(Kind kind, double rate_hz, double centre_hz, double q, double gain_db = 0);

  double process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  // Coefficients divided by a0.
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace pc
