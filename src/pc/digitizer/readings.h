// The full-resolution detector's face for the program: which of its points
// a stretch of the tone was, and when its store empties. The detector keeps
// its readings beside the graph's 8-bit levels.
#pragma once

#include "pc/digitizer/detector.h"

namespace pc {

// The store's row for the reference sweep, after the graph's columns.
inline constexpr int kReferenceReadings = Detector::kReference;

// The point just read (its tone still sounding) is point `point` of the
// store's column `column`, or of the reference sweep.
void keep_reading(int point, int column);
// The graph's store was emptied, or filled by something that is no sweep;
// the reference sweep's readings stay.
void clear_readings();

}  // namespace pc
