/*
 * Loads the detector's readings from the companion beside a measurement file and looks them up by
 * column and point, with null for whatever is not there.
 */
#include "report/readings.h"

#include <cstdio>

namespace report {

const base::PointReading* Readings::at(int column, int point) const {
  if (column < 0 || point < 0 || static_cast<std::size_t>(column) >= sweeps.size()) return nullptr;
  const base::SweepReadings& sweep = sweeps[static_cast<std::size_t>(column)];
  // Sweeps may differ in length, so the point is checked against its own sweep.
  if (static_cast<std::size_t>(point) >= sweep.size()) return nullptr;
  const auto& reading = sweep[static_cast<std::size_t>(point)];
  // The pointer leads into `sweeps` and holds only while that is unchanged.
  return reading && reading->has_values ? &*reading : nullptr;
}

bool Readings::empty() const {
  // Asked through at(), so a sweep whose readings all lack values counts as empty.
  for (std::size_t c = 0; c < sweeps.size(); ++c)
    for (std::size_t p = 0; p < sweeps[c].size(); ++p)
      if (at(static_cast<int>(c), static_cast<int>(p))) return false;
  return true;
}

Readings load_readings(const std::string& snv_path, Detector detector, std::string* warning) {
  Readings out;
  // Returns before the companion is opened, so Peak never gives a warning.
  if (detector == Detector::Peak) return out;
  base::Companion companion;
  if (base::read_companion_beside(snv_path, &companion, warning))
    out.sweeps = std::move(companion.sweeps);
  return out;
}

Readings load_readings(const std::string& snv_path, Detector detector) {
  std::string warning;
  Readings out = load_readings(snv_path, detector, &warning);
  if (!warning.empty()) std::fprintf(stderr, "sonovia: %s\n", warning.c_str());
  return out;
}

}  // namespace report
