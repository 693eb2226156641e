// The points a sweep leaves in the graph's store: the two stepping laws (one
// F-number a step, or 5 % a step) and how many points a pass between two
// limits holds. Shared by the sweep module and the measurement file's checks.
#pragma once

namespace base {

// A pass holds at most this many points; a count past it starts again at 1.
inline constexpr int kMostPoints = 999;

// One step of a running sweep by the law `law` (0 linear, 1 logarithmic),
// before the wrap.
float advanced(float ss, bool up, int law);
bool past_stop(float ss, bool up, int stop);

// The most points a sweep between the limits `start` and `stop` leaves in
// the store, by either law, the continuous sweep's or the measuring one's:
// 1 for equal limits (no sweep runs), at most kMostPoints.
int most_points(int start, int stop);

}  // namespace base
