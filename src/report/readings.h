// The full-resolution detector's readings of a measurement file's points,
// taken from its companion NAME.json where a fresh one lies beside it: the
// exports, plots and checks read level, phase and distortion from them
// where there are, and the 8-bit levels of the .snv elsewhere.
#pragma once

#include <string>
#include <vector>

#include "base/companion.h"
#include "base/point_reading.h"

namespace report {

// Which levels a report reads: the readings where there are (full), or the
// .snv's 8-bit levels alone, as the original did (peak).
enum class Detector { Full, Peak };

struct Readings {
  std::vector<base::SweepReadings> sweeps;  // [column][point]; empty for none

  // The reading of stored column `column`'s point `point` when it has
  // values, else null.
  const base::PointReading* at(int column, int point) const;
  bool empty() const;  // no point of any sweep has values
};

// The readings of the .snv at `snv_path` for `detector`: none for Peak, and
// none when the companion is missing (silently), stale or broken (then
// *warning is one line naming the file, for standard error).
Readings load_readings(const std::string& snv_path, Detector detector, std::string* warning);

// load_readings with its warning, if any, written to standard error as the
// program's other lines are.
Readings load_readings(const std::string& snv_path, Detector detector);

}  // namespace report
