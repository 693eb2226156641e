// A measurement microphone's calibration file: its response in dB at a list
// of frequencies, which the exports take off the measured levels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace report {

struct MicCal {
  std::vector<double> hz;  // strictly rising, each above 0
  std::vector<double> db;  // the response there, within +-kMicCalMaxDb
};

inline constexpr double kMicCalMaxDb = 200.0;
// The largest calibration file read: some 100 000 points.
inline constexpr std::size_t kMaxMicCalBytes = std::size_t(4) << 20;

// Reads the text of a calibration file: one point a line, the frequency in Hz
// and the response in dB, and optionally a phase (ignored), separated by tabs,
// spaces or a comma. Blank lines and lines that start with '*' or '"' are
// notes; a first line of the form "1000Hz -38.6", or one that starts with
// "Sens" and gives a number in dB ("Sens Factor =-1.378dB, SERNO: 7023270",
// "Sensitivity -38.2 dBV"), is the sensitivity, which the response does not
// need. A comma is a separator, or a decimal comma where the line can mean
// nothing else; three whole numbers apart by commas are refused as either
// unless the file writes decimal points elsewhere. Frequencies must rise
// from line to line: a file out of order or with a frequency twice is more
// likely damaged than meant.
// Returns false with *error "line N: reason" (or the reason when the file has
// no point at all) and *cal as it was.
bool parse_mic_cal(std::string_view text, MicCal* cal, std::string* error);

// The response at `hz`: linear in dB between the points on a logarithmic
// frequency axis, the end point's value beyond either end.
double mic_cal_db(const MicCal& cal, double hz);

}  // namespace report
