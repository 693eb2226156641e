// Where the line out goes as it is rendered: the host's speaker, a recording,
// the loopback into the digitizer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The line out's rate: the FM chip's own, 49716 samples a second.
inline constexpr int kLineOutRate = 49716;

class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // Samples `first` .. `first` + `count` - 1 of the line out (sample n is
  // device time n / kLineOutRate seconds), in order, each exactly once.
  virtual void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) = 0;
};

}  // namespace pc
