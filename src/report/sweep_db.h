// The stored sweeps of a measurement file as the exports, the plots and the
// mask check read them: a frequency a point and, for each sweep, its dB.
#pragma once

#include <vector>

#include "base/measurement.h"
#include "report/mic_cal.h"

namespace report {

struct SweepDb {
  std::vector<double> hz;               // a point each, in the sweep's order
  std::vector<std::vector<double>> db;  // a stored sweep each, a point each
};

// The frequency of a point: where the plots and the mask check put it, the
// smoothing's bands and the calibration's lookup take it, in every export.
// The frequency that sounded, as the CSV and FRD give it; the CSV has the
// graph's beside it.
double sweep_point_hz(const base::Measurement& m, int point);

// Each stored sweep's dB re the digitizer's full scale (NaN where the level
// is the zero or below: no signal), less the microphone's response when
// `cal` is given, smoothed over 1/`smoothing` octave unless it is 0.
SweepDb sweep_db(const base::Measurement& m, const MicCal* cal, int smoothing);

}  // namespace report
