#include "base/sweep_points.h"

#include <algorithm>

namespace base {

namespace {

constexpr double kLogStep = 1.05;

}  // namespace

float advanced(float ss, bool up, int law) {
  if (up) return law == 1 ? static_cast<float>(ss * kLogStep) : ss + 1;
  return law == 1 ? static_cast<float>(ss / kLogStep) : ss - 1;
}

bool past_stop(float ss, bool up, int stop) {
  return up ? ss >= stop : ss <= stop;
}

// A pass holds the start and each step short of the stop; a count past 999
// starts again at 1, so a pass of 998 steps or more leaves any count.
int most_points(int start, int stop) {
  if (start == stop) return 1;
  const bool up = start < stop;
  int most = 0;
  for (const int law : {0, 1}) {
    float ss = static_cast<float>(start);
    int steps = 0;
    do {
      ss = advanced(ss, up, law);
      ++steps;
    } while (!past_stop(ss, up, stop) && steps < kMostPoints);
    most = std::max(most, steps + 1);
  }
  return std::min(most, kMostPoints);
}

}  // namespace base
