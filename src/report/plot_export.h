// The plots and the mask check as their command-line runs ask for them:
// the files read, then the picture or the verdicts made whole, without a
// machine.
#pragma once

#include <array>
#include <string>

#include "report/readings.h"
#include "report/sweep_db.h"

namespace report {

struct PlotRequest {
  enum class Format { Png, Svg };
  Format format = Format::Svg;
  std::string file;                     // the measurement file
  std::string mic_cal;                  // the calibration file; empty for none
  std::string limits;                   // the mask to draw; empty for none
  int smoothing = 0;                    // 1/N octave; 0 for none
  std::array<std::string, 7> labels;    // the sweeps' names; empty: "Sweep N"
  Quantity quantity = Quantity::Level;  // what is plotted
  Detector detector = Detector::Full;
};

// Reads the files and makes the picture: 0 with *bytes, or 1 with *error, a
// line (without its newline) that names the file and what is wrong with it,
// or that it has no readings of the phase, THD or noise asked for.
int run_plot(const PlotRequest& request, std::string* bytes, std::string* error);

struct CheckRequest {
  std::string file, mic_cal, limits;
  int smoothing = 0;
  int sweep = 0;  // the stored sweep to check, from 1; 0 for every one
  Detector detector = Detector::Full;
};

// Checks the sweeps against the mask: *text a line a sweep for its level
// (when the mask has upper or lower lines) and a line for its THD (when it
// has thd lines), and 0 when each passes, 1 when one fails; 2 with *error
// (and no text) for a file it cannot use, a sweep the file does not hold,
// or thd lines with no reading of THD within them to judge.
int run_check(const CheckRequest& request, std::string* text, std::string* error);

}  // namespace report
