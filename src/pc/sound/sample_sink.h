// Where the line out goes as it is rendered: the host's speaker, a recording,
// the loopback into the digitizer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace pc {

// The line out's rate: the FM chip's own, 49716 samples a second.
inline constexpr int kLineOutRate = 49716;

class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // Samples `first` .. `first` + `count` - 1 of the line out (sample n is
  // device time n / kLineOutRate seconds), in order, each exactly once.
  virtual void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) = 0;
  // The same for `count` samples of silence, which a sink may take more
  // cheaply than sample by sample.
  virtual void silence(std::int64_t first, std::size_t count) {
    static constexpr std::int16_t kZeros[512] = {};
    while (count > 0) {
      const std::size_t n = std::min(count, std::size(kZeros));
      consume(first, kZeros, n);
      first += static_cast<std::int64_t>(n);
      count -= n;
    }
  }
};

}  // namespace pc
