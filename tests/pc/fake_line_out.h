// A stand-in for the line out in digitizer tests: a steady sine, rendered on
// demand into a sample sink as the real renderer would.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "pc/digitizer/adc_input.h"
#include "pc/sound/sample_sink.h"

namespace testing_support {

class FakeLineOut {
 public:
  FakeLineOut(pc::SampleSink& sink, double hz, double peak) : sink_(sink), hz_(hz), peak_(peak) {}

  std::int16_t value(std::int64_t n) const {
    return static_cast<std::int16_t>(
        std::lround(peak_ * std::sin(2 * std::numbers::pi * hz_ * n / pc::kLineOutRate)));
  }

  // Every sample whose time is at or before t, in blocks as a renderer would.
  void render_to(pc::Nanos t) {
    const std::int64_t end = pc::sample_index_at(t) + 1;
    std::vector<std::int16_t> block;
    while (next_ < end) {
      block.clear();
      const std::int64_t first = next_;
      while (next_ < end && block.size() < 256) block.push_back(value(next_++));
      sink_.consume(first, block.data(), block.size());
    }
  }

 private:
  pc::SampleSink& sink_;
  double hz_, peak_;
  std::int64_t next_ = 0;
};

}  // namespace testing_support
