#include "report/sweep_db.h"

#include <cmath>

#include "report/export.h"
#include "report/smoothing.h"

namespace report {

namespace {

// The digitizer's reading of silence: a level there or below has no dB.
constexpr int kZero = 128;

}  // namespace

double sweep_point_hz(const base::Measurement& m, int point) {
  return point_sounding_hertz(m, point);
}

SweepDb sweep_db(const base::Measurement& m, const MicCal* cal, int smoothing) {
  SweepDb out;
  const int points = m.points < 0 ? 0 : m.points;
  out.hz.resize(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) out.hz[i] = sweep_point_hz(m, i);
  const int columns = columns_in_use(m);
  out.db.assign(static_cast<std::size_t>(columns), std::vector<double>(out.hz.size(), NAN));
  for (int c = 0; c < columns; ++c) {
    std::vector<double>& db = out.db[c];
    for (int i = 0; i < points; ++i) {
      const int level = m.levels[i][c];
      if (level <= kZero) continue;
      db[i] = level_db(level) - (cal ? mic_cal_db(*cal, out.hz[i]) : 0.0);
    }
    smooth_octave(out.hz, db, smoothing);
  }
  return out;
}

}  // namespace report
