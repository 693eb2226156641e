// Fractional-octave smoothing of a measured response, as measurement
// programs offer it: each point becomes the mean power of the points within
// a band of 1/N octave centred on its frequency.
#pragma once

#include <span>

namespace report {

// Smooths `db` (a point a frequency of `hz`, which rises or falls from point
// to point) over bands of 1/n octave: each point with a frequency above 0
// becomes 10 log10 of the mean of 10^(dB/10) over the points from
// f / 2^(1/2n) to f * 2^(1/2n), fewer at the ends of the sweep. NaN stands
// for a point without signal: it is left out of every mean and stays NaN.
// n of 0 leaves `db` as it is.
void smooth_octave(std::span<const double> hz, std::span<double> db, int n);

}  // namespace report
