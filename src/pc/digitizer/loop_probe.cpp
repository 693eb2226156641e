#include "pc/digitizer/loop_probe.h"

#include <algorithm>
#include <cstdlib>

namespace pc {

BurstAnswer find_burst_answer(const std::int16_t* samples, std::size_t count, std::size_t sent) {
  BurstAnswer a;
  sent = std::min(sent, count);
  auto magnitude = [&](std::size_t i) { return std::abs(static_cast<int>(samples[i])); };
  for (std::size_t i = 0; i < sent; ++i) a.noise = std::max(a.noise, magnitude(i));
  for (std::size_t i = sent; i < count; ++i) a.peak = std::max(a.peak, magnitude(i));
  if (a.peak < kMinBurstPeak || a.peak < kMinBurstToNoise * a.noise) return a;
  // A quarter of the peak: clear of the noise, and early on the edge even
  // where the device under test rounds it off.
  const int threshold = std::max(a.peak / 4, 2 * a.noise + 1);
  for (std::size_t i = sent; i < count; ++i) {
    if (magnitude(i) >= threshold) {
      a.found = true;
      a.onset = i;
      break;
    }
  }
  return a;
}

}  // namespace pc
