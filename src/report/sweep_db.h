// The stored sweeps of a measurement file as the exports, the plots and the
// mask check read them: a frequency a point and, for each sweep, its dB.
#pragma once

#include <vector>

#include "base/measurement.h"
#include "report/mic_cal.h"
#include "report/readings.h"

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

// Each stored sweep's dB re the digitizer's full scale: the detector's
// level where `readings` has a reading with values, else the 8-bit level's
// (NaN where that is the zero or below: no signal); less the microphone's
// response when `cal` is given, smoothed over 1/`smoothing` octave unless
// it is 0.
SweepDb sweep_db(const base::Measurement& m, const MicCal* cal, int smoothing,
                 const Readings* readings = nullptr);

// What a plot draws of a point.
enum class Quantity { Level, Phase, Thd, Noise };

// A reading's phase (degrees), THD (dB re the fundamental) or noise (dB re
// full scale); NaN where it has none. Level: its level.
double reading_value(const base::PointReading& r, Quantity q);

// Each stored sweep's `q` from the readings, NaN where a point has none
// (`floor`: the stimulus's own THD instead); smoothed over 1/`smoothing`
// octave in power (a phase never is).
SweepDb sweep_readings(const base::Measurement& m, const Readings& readings, Quantity q,
                       int smoothing, bool floor = false);

}  // namespace report
