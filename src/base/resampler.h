// Turns the line out's rate into the sound device's as the samples come:
// four-point cubic (Catmull-Rom) interpolation, three input samples of delay,
// and a trim of the step by which the caller follows a device clock that
// runs a little fast or slow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

class Resampler {
 public:
  Resampler(int in_rate, int out_rate);

  // Relative change of the input consumed per output sample: +0.001 takes
  // 0.1 % more input (the pitch rises as much).
  void set_trim(double trim) { trim_ = trim; }

  struct Result {
    std::size_t produced = 0, consumed = 0;
  };
  // Writes up to `room` output samples, taking what it needs of the `count`
  // input samples; stops early when the input runs out, keeping its place.
  Result process(const std::int16_t* in, std::size_t count, std::int16_t* out, std::size_t room);

 private:
  double step_;
  double trim_ = 0;
  double phase_ = 0;  // position between history_[1] and history_[2]
  std::array<float, 4> history_{};
};

}  // namespace base
