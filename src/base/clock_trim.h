// The resampler's trim that follows a sound device whose clock runs a
// little off the host's, from the level of the ring between them as each
// callback finds it: a slow, well-damped control, so that the pitch stays
// put while it follows.
//
// The level a callback finds jitters by as much as the callbacks' timing
// (milliseconds on a sound server), which a fast control would hear as a
// pitch wobble: the error is low-pass filtered over a second, the gain is
// small (the level error decays over some two seconds), an integral finds
// the device's offset over ten, and the trim moves by at most 0.02 % a
// second, so that no correction is ever heard as a glide.
#pragma once

namespace base {

class ClockTrim {
 public:
  static constexpr double kFilterSeconds = 1.0;
  // The level error's decay rate, per second, at the gain.
  static constexpr double kDecayPerSecond = 0.5;
  static constexpr double kIntegralSeconds = 10.0;
  static constexpr double kMaxTrim = 0.005;
  static constexpr double kMaxSlewPerSecond = 0.0002;

  // `rate`: the line out's samples a second, the level's unit.
  explicit ClockTrim(double rate) : gain_(kDecayPerSecond / rate) {}

  // A callback found the level `error` samples off the one to hold,
  // `seconds` after the one before; returns the trim to play with.
  double update(double error, double seconds);
  // The level was set to the one to hold (playing starts again): what the
  // filter held is gone; what the integral learnt of the device stays.
  void restart() { filtered_ = 0; }
  // A device found to run `ratio` times as fast as it should, over seconds
  // of callbacks: one much further off than the control follows (SDL's
  // dummy and disk drivers, a few per cent slow) is taken as it is, at once,
  // up to kMaxGross; the control follows from there.
  void take_gross_offset(double ratio);
  static constexpr double kGrossOffset = 0.01;
  static constexpr double kMaxGross = 0.2;
  double trim() const { return trim_; }

 private:
  double gain_;
  double filtered_ = 0, integral_ = 0, trim_ = 0;
  double gross_ = 0;  // the offset taken as a whole
};

}  // namespace base
