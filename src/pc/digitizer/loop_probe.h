// Finding a test burst in what came back through the sound loop: the first
// captured sample that stands clearly out of what the capture held before the
// burst went out. The time from the burst to that sample is the loop's delay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

struct BurstAnswer {
  bool found = false;
  std::size_t onset = 0;  // index of the answer's first sample
  // What was there: the largest magnitude before the burst, and after.
  int noise = 0, peak = 0;
};

// The answer needs a peak this far above full-scale silence (-44 dBFS) and
// this many times the noise before the burst.
inline constexpr int kMinBurstPeak = 200;
inline constexpr int kMinBurstToNoise = 4;

// `samples[0, sent)` were captured before the burst went out, so none of
// them can hold it; the answer is looked for in `samples[sent, count)`.
BurstAnswer find_burst_answer(const std::int16_t* samples, std::size_t count, std::size_t sent);

}  // namespace pc
