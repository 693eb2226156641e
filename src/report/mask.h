// Limit masks: the pass/fail test of a production line, a measured response
// held between an upper and a lower limit line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/mic_cal.h"

namespace report {

// One limit line: its points at rising frequencies, joined as a calibration
// file's are (straight in dB over a logarithmic frequency axis), and held
// only from its first frequency to its last. Empty, or points at two
// frequencies or more. Two points at one frequency are a step: the line
// runs straight up or down there, from the level before (the first) to the
// level after (the second).
struct Limit {
  MicCal points;
  bool upper =
      true;  // which side it limits: at a step, the stricter level is its lower for an upper limit
  bool empty() const { return points.hz.empty(); }
};

// A response held between an upper and a lower limit, and its distortion
// under a THD limit (dB re the fundamental, an upper limit too).
struct Mask {
  Limit upper, lower{{}, false}, thd;
};

// The largest mask file read.
inline constexpr std::size_t kMaxMaskBytes = std::size_t(1) << 20;

// Reads a mask: one point a line, "upper HZ DB", "lower HZ DB" or "thd HZ
// DB", fields apart by blanks; '#' starts a comment, blank lines are skipped. Each
// kind's frequencies rise from line to line, or stay once for a step.
// Returns false with *error ("line N: reason", or the reason for the whole
// file) and *mask as it was when a line is not such a point, a third point
// stands at one frequency, a kind holds a single frequency, the file holds
// none (thd lines alone are a mask), or the upper line runs below the
// lower.
bool parse_mask(std::string_view text, Mask* mask, std::string* error);

// The file at `path` read and parsed; *error names the file.
bool read_mask(const std::string& path, Mask* mask, std::string* error);

// The limit at `hz`; none outside its first and last frequency. At a step
// the stricter of its two levels: the lower for an upper limit, the higher
// for a lower one, so that a point at the step's frequency passes only when
// it lies within both.
std::optional<double> limit_db(const Limit& limit, double hz);

// Differences this small are the arithmetic's own error, not a distance: a
// point so near a limit lies on it.
inline constexpr double kOnLimitDb = 1e-9;

// A sweep against a mask: a point fails when it lies above the upper limit
// or below the lower by any amount (more than kOnLimitDb); a point on a
// limit passes. A point without signal fails wherever a lower limit holds.
struct Verdict {
  bool checked = false;  // a point of the sweep lies where a limit holds
  bool pass = false;     // checked, and no point fails
  int outside = 0;       // the points that fail
  // The worst point (fail) or the one closest to a limit (pass): its
  // frequency, its dB (NaN for no signal), how far outside or inside it lies
  // (infinite for no signal; 0 on the limit), and the limit it is judged
  // against.
  double hz = 0, db = 0, by = 0;
  bool upper = false;
};

// `hz` and `db` a point each; NaN in `db` is a point without signal.
Verdict check_sweep(const Mask& mask, std::span<const double> hz, std::span<const double> db);

// "sweep N: pass, ..." or "sweep N: fail ...", without a newline. A THD
// verdict (of check_sweep against a mask whose upper limit is the thd line)
// reads "sweep N THD: ..." and names "the THD limit".
std::string verdict_text(int sweep, const Verdict& verdict, const Mask& mask, bool thd = false);

// The thd line as the upper limit of a mask of its own, for check_sweep.
Mask thd_mask(const Mask& mask);

}  // namespace report
