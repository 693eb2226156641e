// The simulated device under test of the loopback (--dut): a chain of simple
// stages at the line out's rate, written as elements joined by commas:
//   flat | gain:DB | lowpass:HZ[:Q] | highpass:HZ[:Q] | bandpass:HZ:Q |
//   notch:HZ:Q | peak:HZ:Q:DB | noise:LSB | cubic:A | clip:LEVEL | delay:MS
// The chain works in converter steps around the zero level; the converter's
// full scale, 1 in cubic and clip, is 128 steps (codes 0 to 255 hold -128 to
// +127), and the start-up tone through flat peaks near 100 steps (0.78).
// Filters are second-order sections, Q 1/sqrt(2) where it is left out. Noise
// is Gaussian with LSB converter steps rms, from a fixed seed so runs repeat.
// cubic:A is y = x + A x^3 with A within +-10; clip:LEVEL cuts at +-LEVEL,
// 0.01 to 2; delay:MS delays by 0 to 100 ms, a fraction of a sample through
// an interpolator of linear phase that needs a delay of 0.1408 ms at least.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/digitizer/biquad.h"

namespace pc {

class DutChain {
 public:
  static constexpr std::size_t kMaxElements = 64;
  // Converter steps in the converter's full scale.
  static constexpr double kFullScale = 128;

  // The chain `text` describes, or nothing with `error` saying which element
  // is wrong and why.
  static std::optional<DutChain> parse(std::string_view text, std::string& error);

  // One sample through every stage, in the order written.
  double process(double x) {
    for (Stage& s : stages_) x = std::visit([x](auto& stage) { return stage.process(x); }, s);
    return x;
  }
  std::size_t stages() const { return stages_.size(); }

 private:
  struct Gain {
    double factor = 1;
    double process(double x) const { return x * factor; }
  };
  class Noise {
   public:
    Noise(double rms, std::uint64_t seed) : rms_(rms), state_(seed) {}
    double process(double x) { return x + rms_ * gaussian(); }

   private:
    double gaussian();
    std::uint64_t next();
    double rms_ = 0;
    std::uint64_t state_ = 0;
    double spare_ = 0;
    bool has_spare_ = false;
  };
  struct Cubic {
    double a = 0;
    double process(double x) const {
      const double u = x / kFullScale;
      return x + a * x * u * u;
    }
  };
  struct Clip {
    double level = 0;  // in converter steps
    double process(double x) const { return std::clamp(x, -level, level); }
  };
  // Whole samples through a delay line, then the fraction through a windowed
  // sinc of fixed length whose own latency the line leaves out. The line
  // holds every sample twice, so the taps read it without wrapping.
  class Delay {
   public:
    // The interpolator's length and latency: a shorter fractional delay
    // cannot be made.
    static constexpr int kTaps = 16, kLatency = kTaps / 2 - 1;

    explicit Delay(double samples);
    // Whether `samples` is a whole number, which needs no interpolator.
    static bool whole(double samples);
    double process(double x) {
      line_[pos_] = line_[pos_ + size_] = x;
      const double* oldest = &line_[pos_ + 1];
      double y = 0;
      for (std::size_t k = 0; k < taps_.size(); ++k) y += taps_[k] * oldest[k];
      if (++pos_ == size_) pos_ = 0;
      return y;
    }

   private:
    std::vector<double> taps_;  // oldest sample's first
    std::vector<double> line_;
    std::size_t size_ = 0;  // samples the line keeps
    std::size_t pos_ = 0;
  };
  using Stage = std::variant<Gain, Biquad, Noise, Cubic, Clip, Delay>;

  std::vector<Stage> stages_;
};

}  // namespace pc
