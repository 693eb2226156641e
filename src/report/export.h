// base::Measurement files as text for other programs: CSV of every stored sweep,
// and FRD (frequency, dB, phase) of one, the form loudspeaker and crossover
// design tools read. Plain functions over a file's contents: they need no
// machine.
#pragma once

#include <string>

#include "base/measurement.h"
#include "report/mic_cal.h"
#include "report/readings.h"

namespace report {

// Columns of the file that hold a sweep: grt of them, column 0 when grt is 0.
int columns_in_use(const base::Measurement& m);

// The frequency of point `point`, as the graph's axis gives it: F-number
// swstart + point (swstart - point for a downward sweep) at the multiplier.
float point_hertz(const base::Measurement& m, int point);
// The frequency that sounded at point `point`: the chip's for the same
// F-number, 0.52 % below the graph's.
double point_sounding_hertz(const base::Measurement& m, int point);

// A level of the digitizer in dB relative to its full-scale positive peak;
// only for levels above 128, the zero.
double level_db(int level);

// A header row "frequency_hz,graph_hz,sweep1,sweep1_db,...", then one row a
// point: the frequency that sounded, the graph's for it, and for each sweep
// its level and dB (empty where the level is 128 or below), less the
// microphone's response when `cal` is given, and smoothed over 1/`smoothing`
// octave unless that is 0. With readings of the stored points, the dB
// is the detector's level where a point has a reading, and each sweep has
// the columns _phase_deg, _thd_db, _thdn_db, _h2_db to _h5_db, _noise_db and
// _settled (1 or 0) after its dB, empty where a value is absent.
std::string csv_text(const base::Measurement& m, const MicCal* cal, int smoothing = 0,
                     const Readings* readings = nullptr);

// One line a point of column `column` with a signal: the frequency that
// sounded, dB (less the microphone's response when `cal` is given, smoothed
// as in csv_text) and the phase in degrees, the reading's or 0.
std::string frd_text(const base::Measurement& m, int column, const MicCal* cal, int smoothing = 0,
                     const Readings* readings = nullptr);

struct ExportRequest {
  enum class Format { Csv, Frd };
  Format format = Format::Csv;
  std::string file;     // the measurement file
  int sweep = 1;        // FRD: the stored sweep, from 1
  std::string mic_cal;  // the calibration file; empty for none
  int smoothing = 0;    // the dB smoothed over 1/N octave; 0 for none
  Detector detector = Detector::Full;
};

// Reads and parses the calibration file at `path`; false with *error naming
// the file and what is wrong with it.
bool read_mic_cal(const std::string& path, MicCal* cal, std::string* error);

// Reads the files and makes the text: 0 with *text, or 1 with *error, a
// line (without its newline) that names the file and what is wrong with it.
int run_export(const ExportRequest& request, std::string* text, std::string* error);

}  // namespace report
