// The simulated device under test of the loopback (--dut): a chain of simple
// stages at the line out's rate, written as elements joined by commas:
//   flat | gain:DB | lowpass:HZ[:Q] | highpass:HZ[:Q] | bandpass:HZ:Q |
//   notch:HZ:Q | peak:HZ:Q:DB | noise:LSB
// Filters are second-order sections, Q 1/sqrt(2) where it is left out. Noise
// is Gaussian with LSB converter steps rms, from a fixed seed so runs repeat.
#pragma once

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
  using Stage = std::variant<Gain, Biquad, Noise>;

  std::vector<Stage> stages_;
};

}  // namespace pc
