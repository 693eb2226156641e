#include "report/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace report {

void smooth_octave(std::span<const double> hz, std::span<double> db, int n) {
  const std::size_t count = std::min(hz.size(), db.size());
  if (n <= 0 || count == 0) return;
  // The points in rising frequency: a downward sweep read from its end.
  const bool falling = count > 1 && hz[0] > hz[count - 1];
  auto index = [&](std::size_t k) { return falling ? count - 1 - k : k; };
  std::vector<double> power(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double v = db[index(k)];
    power[k] = std::isnan(v) ? NAN : std::pow(10.0, v / 10.0);
  }
  // A point on a band's edge, within rounding, is in the band.
  const double half = std::exp2(1.0 / (2.0 * n)) * (1 + 1e-12);
  std::size_t lo = 0, hi = 0;  // the band [lo, hi) of the point at k
  for (std::size_t k = 0; k < count; ++k) {
    const double f = hz[index(k)];
    if (std::isnan(power[k]) || !(f > 0)) continue;
    while (lo < k && !(hz[index(lo)] * half >= f)) ++lo;
    if (hi < k + 1) hi = k + 1;
    while (hi < count && hz[index(hi)] <= f * half) ++hi;
    // Summed afresh for each point: a sliding sum would lose small powers
    // beside large ones, and a band holds at most the sweep's 1000 points.
    double sum = 0;
    int used = 0;
    for (std::size_t j = lo; j < hi; ++j) {
      if (std::isnan(power[j])) continue;
      sum += power[j];
      ++used;
    }
    db[index(k)] = 10.0 * std::log10(sum / used);
  }
}

}  // namespace report
