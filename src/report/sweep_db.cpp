/*
 * Builds a table of one value per stored sweep and point, from the 8-bit levels, the detector's
 * readings or both. Both builders start from sweeps full of NaN and fill in the points that have a
 * value, so NaN means no signal or no reading from there through the smoothing.
 */
#include "report/sweep_db.h"

#include <cmath>

#include "report/export.h"
#include "report/smoothing.h"

namespace report {

namespace {

// The digitizer's reading of silence: a level there or below has no dB.
constexpr int kZero = 128;

// The points' frequencies and a sweep each of NaN.
SweepDb empty_sweeps(const base::Measurement& m) {
  SweepDb out;
  // A negative count is taken as no points; cast as it is, it would ask for a huge vector.
  const int points = m.points < 0 ? 0 : m.points;
  out.hz.resize(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) out.hz[i] = sweep_point_hz(m, i);
  out.db.assign(static_cast<std::size_t>(columns_in_use(m)),
                std::vector<double>(out.hz.size(), NAN));
  return out;
}

}  // namespace

double sweep_point_hz(const base::Measurement& m, int point) {
  return point_sounding_hertz(m, point);
}

SweepDb sweep_db(const base::Measurement& m, const MicCal* cal, int smoothing,
                 const Readings* readings) {
  SweepDb out = empty_sweeps(m);
  for (std::size_t c = 0; c < out.db.size(); ++c) {
    std::vector<double>& db = out.db[c];
    for (std::size_t i = 0; i < db.size(); ++i) {
      const auto* r = readings ? readings->at(static_cast<int>(c), static_cast<int>(i)) : nullptr;
      const int level = m.levels[i][c];
      // The zero test holds for the 8-bit level alone: a point with a reading is kept even at
      // level 128, while one without stays NaN.
      if (!r && level <= kZero) continue;
      // The microphone's response comes off before the smoothing, so the bands average corrected
      // levels.
      db[i] = (r ? r->level_db : level_db(level)) - (cal ? mic_cal_db(*cal, out.hz[i]) : 0.0);
    }
    smooth_octave(out.hz, db, smoothing);
  }
  return out;
}

double reading_value(const base::PointReading& r, Quantity q) {
  switch (q) {
    case Quantity::Level:
      return r.level_db;
    case Quantity::Phase:
      return r.phase_deg.value_or(NAN);
    case Quantity::Thd:
      return r.thd_db.value_or(NAN);
    case Quantity::Noise:
      return r.noise_db;
  }
  // Reached only by a value outside the enumeration.
  return NAN;
}

SweepDb sweep_readings(const base::Measurement& m, const Readings& readings, Quantity q,
                       int smoothing, bool floor) {
  SweepDb out = empty_sweeps(m);
  for (std::size_t c = 0; c < out.db.size(); ++c) {
    std::vector<double>& v = out.db[c];
    for (std::size_t i = 0; i < v.size(); ++i)
      if (const auto* r = readings.at(static_cast<int>(c), static_cast<int>(i)))
        v[i] = floor ? r->stimulus_thd_db.value_or(NAN) : reading_value(*r, q);
    // The smoothing averages powers of dB values, which means nothing for degrees.
    if (q != Quantity::Phase) smooth_octave(out.hz, v, smoothing);
  }
  return out;
}

}  // namespace report
