/*
 * Passes the program's calls on to the current machine's detector and moves its readings to and
 * from the companion file. Saving hashes the measurement file's bytes into the companion; loading
 * empties the store first, so a failed read leaves no old sweeps behind.
 */
#include "pc/digitizer/readings.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/companion.h"
#include "base/sha256.h"
#include "pc/machine/machine.h"

namespace pc {

void keep_reading(int point, int column) {
  current().detector().keep(point, column);
}

// The modules' resets empty the store with no machine running too.
void clear_readings() {
  if (has_current()) current().detector().clear();
}

void save_readings(const char* path, std::span<const unsigned char> snv, int columns, int points) {
  const Detector& detector = current().detector();
  base::Companion c;
  c.generator = "Sonovia " SONOVIA_VERSION;
  c.snv_sha256 = base::sha256_hex(snv);
  // At least one sweep is written even for a column count of 0, and larger counts are cut to the
  // companion's limits.
  const int sweeps = std::clamp(columns, 1, base::kColumns);
  const int stored = std::clamp(points, 0, base::kPoints);
  c.sweeps.resize(static_cast<std::size_t>(sweeps));
  for (int col = 0; col < sweeps; ++col)
    for (int p = 0; p < stored; ++p) c.sweeps[col].push_back(detector.reading(p, col));
  // Trims only the empty tail: if the last reading is at point 41, points 0 to 41 are written,
  // gaps included.
  int reference = base::kPoints;
  while (reference > 0 && !detector.reading(reference - 1, kReferenceReadings)) --reference;
  for (int p = 0; p < reference; ++p)
    c.reference.push_back(detector.reading(p, kReferenceReadings));
  if (const std::string error = base::write_companion(path, c); !error.empty())
    std::fprintf(stderr, "sonovia: %s\n", error.c_str());
}

void load_readings(const char* path) {
  Detector& detector = current().detector();
  detector.clear();
  base::Companion c;
  std::string warning;
  // A false result with no warning text is passed over silently.
  if (!base::read_companion_beside(path, &c, &warning)) {
    if (!warning.empty()) std::fprintf(stderr, "sonovia: %s\n", warning.c_str());
    return;
  }
  for (std::size_t col = 0; col < c.sweeps.size(); ++col)
    for (std::size_t p = 0; p < c.sweeps[col].size(); ++p)
      detector.place(static_cast<int>(p), static_cast<int>(col), c.sweeps[col][p]);
}

}  // namespace pc
