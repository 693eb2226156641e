// The full-resolution detector's face for the program: which of its points
// a stretch of the tone was, and when its store empties. The detector keeps
// its readings beside the graph's 8-bit levels.
#pragma once

#include <span>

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

// The measurement file at `path` was saved with `columns` sweeps of
// `points` points: their readings (and the reference sweep's) go beside it
// in its companion file, tied to `snv` (the file's bytes). A companion that
// cannot be written is one line on standard error: the file itself stands.
void save_readings(const char* path, std::span<const unsigned char> snv, int columns, int points);
// The measurement file at `path` was loaded into the store: its companion's
// readings take the store's places; without one (or with a stale or broken
// one, which is one line on standard error) the store has no readings.
void load_readings(const char* path);

}  // namespace pc
