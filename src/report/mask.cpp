/*
 * Parses limit lines for frequency response and distortion, then judges a sweep against them and
 * words the result. The parser gathers points into three lines and accepts them once each spans
 * two frequencies or more and the upper nowhere runs below the lower. One lookup gives a line's
 * level at a frequency; the crossing test and the sweep check both rely on it, and it needs the
 * points in the rising order the parser enforces. The check reduces a sweep to a verdict holding
 * its worst or closest point, which the text function turns into one line. No state is kept
 * between calls.
 */
#include "report/mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "report/text_lines.h"

namespace report {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The fields are views into `line`, valid only while the text behind it lives.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

std::string hz_text(double hz) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f Hz", hz);
  return text;
}

// A small negative value rounds to a signed zero: -0.004 prints as "-0.00 dB". Text made of
// nothing but zeros, point and unit therefore loses its minus sign.
std::string db_text(double db, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f dB", decimals, db);
  const std::string s = text;
  return s.find_first_not_of("-0. dB") == std::string::npos && s[0] == '-' ? s.substr(1) : s;
}

// The decimals that show a distance from a limit: two, or as many more as
// it takes to show its first two digits, so that a point just outside never
// reads as 0.00 dB out.
int decimals_of(double by) {
  // 0.00034 has a log10 of about -3.47, floored to -4, so 1 + 4 = 5 decimals show 0.00034. Zero,
  // NaN and infinity leave here with two, before the logarithm.
  if (!(by > 0) || by >= 0.005) return 2;
  return std::min(10, 1 - static_cast<int>(std::floor(std::log10(by))));
}

// Where the upper line runs below the lower: both are straight between the
// points of either, so their points are where to look. NaN when nowhere.
double crossing(const Mask& mask) {
  if (mask.upper.empty() || mask.lower.empty()) return NAN;
  for (const Limit* kind : {&mask.upper, &mask.lower})
    for (double hz : kind->points.hz) {
      // The comparison is strict, so lines may touch. At a step each side gives its stricter
      // level.
      const auto up = limit_db(mask.upper, hz), low = limit_db(mask.lower, hz);
      if (up && low && *up < *low) return hz;
    }
  return NAN;
}

}  // namespace

bool parse_mask(std::string_view text, Mask* mask, std::string* error) {
  // Filled apart from *mask, which is assigned only after the last check has passed.
  Mask read;
  TextLines lines(text);
  std::string_view line;
  int single_line[3] = {0, 0, 0};  // the line of each kind's first point
  auto fail = [&](int line, const std::string& reason) {
    *error = "line " + std::to_string(line) + ": " + reason;
    return false;
  };
  while (lines.next(&line)) {
    const int line_number = lines.number();
    // Cut before the split, so a comment may follow a point and a line with only a comment counts
    // as blank.
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const auto fields = fields_of(line);
    if (fields.empty()) continue;
    if (fields.size() != 3 || (fields[0] != "upper" && fields[0] != "lower" && fields[0] != "thd"))
      return fail(line_number, "not \"upper HZ DB\", \"lower HZ DB\" or \"thd HZ DB\"");
    const auto hz = decimal(fields[1]), db = decimal(fields[2]);
    if (!hz || !db) return fail(line_number, "not a frequency in Hz and a level in dB");
    if (*hz <= 0) return fail(line_number, "a frequency of 0 Hz or below");
    if (std::fabs(*db) > kMicCalMaxDb) return fail(line_number, "a level beyond +-200 dB");
    const std::string kind(fields[0]);
    const int k = kind == "upper" ? 0 : kind == "lower" ? 1 : 2;
    MicCal& points = (k == 0 ? read.upper : k == 1 ? read.lower : read.thd).points;
    const std::size_t n = points.hz.size();
    // An equal frequency gets through here: it is the second point of a step.
    if (n > 0 && *hz < points.hz.back())
      return fail(line_number, "a frequency below the " + kind + " line's before");
    // Frequencies never fall, so equality with the point before last means the last one is there
    // too.
    if (n > 1 && *hz == points.hz[n - 2])
      return fail(line_number, std::string("a third point at ") + hz_text(*hz) + " in the " + kind +
                                   " line: a step takes two");
    if (points.hz.empty()) single_line[k] = line_number;
    points.hz.push_back(*hz);
    points.db.push_back(*db);
  }
  if (read.upper.empty() && read.lower.empty() && read.thd.empty()) {
    *error = "no upper, lower or thd lines";
    return false;
  }
  // In rising order, equal ends mean that all points share one frequency, be it a lone point or a
  // step alone.
  auto single = [](const Limit& l) {
    return !l.empty() && l.points.hz.front() == l.points.hz.back();
  };
  if (single(read.upper))
    return fail(single_line[0], "the upper line's only frequency: a limit needs two");
  if (single(read.lower))
    return fail(single_line[1], "the lower line's only frequency: a limit needs two");
  if (single(read.thd))
    return fail(single_line[2], "the thd line's only frequency: a limit needs two");
  if (const double hz = crossing(read); !std::isnan(hz)) {
    *error = "the upper line runs below the lower at " + hz_text(hz);
    return false;
  }
  *mask = std::move(read);
  return true;
}

bool read_mask(const std::string& path, Mask* mask, std::string* error) {
  return read_text_file(path, kMaxMaskBytes, parse_mask, mask, error);
}

std::optional<double> limit_db(const Limit& limit, double hz) {
  const MicCal& p = limit.points;
  // The negated range test also turns away a NaN frequency, which the binary search below could
  // not place.
  if (p.hz.size() < 2 || !(hz >= p.hz.front() && hz <= p.hz.back())) return std::nullopt;
  const auto at = std::equal_range(p.hz.begin(), p.hz.end(), hz);
  if (at.second - at.first == 2) {
    const auto i = static_cast<std::size_t>(at.first - p.hz.begin());
    return limit.upper ? std::min(p.db[i], p.db[i + 1]) : std::max(p.db[i], p.db[i + 1]);
  }
  // A point's own frequency returns its stored level, without rounding from logarithms.
  if (at.first != at.second) return p.db[static_cast<std::size_t>(at.first - p.hz.begin())];
  // Between two frequencies the line runs from the later point of a step
  // before to the earlier point of one after: the calibration's own
  // interpolation, which takes the last point at or below `hz`.
  return mic_cal_db(p, hz);
}

Verdict check_sweep(const Mask& mask, std::span<const double> hz, std::span<const double> db) {
  Verdict v;
  double worst = 0;
  // How far outside each limit a point lies: one without signal is below all.
  const double silent = std::numeric_limits<double>::infinity();
  const std::size_t count = std::min(hz.size(), db.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto up = limit_db(mask.upper, hz[i]), low = limit_db(mask.lower, hz[i]);
    if (!up && !low) continue;
    // Both distances are positive outside and negative inside. With limits of 3 and -3 dB, a level
    // of 1 gives over -2 and under -4; the larger, -2, belongs to the nearer limit. A level of 4
    // gives over 1, a failure.
    const double over = up ? (std::isnan(db[i]) ? -silent : db[i] - *up) : -silent;
    const double under = low ? (std::isnan(db[i]) ? silent : *low - db[i]) : -silent;
    double out = std::max(over, under);
    // Done before counting, so that rounding error alone cannot fail a point.
    if (std::fabs(out) <= kOnLimitDb) out = 0;
    if (out > 0) ++v.outside;
    // The first judged point is taken whatever its distance, since inside points are negative and
    // would not exceed the initial 0. Ties keep the earlier point.
    if (!v.checked || out > worst) {
      v.checked = true;
      worst = out;
      v.hz = hz[i];
      v.db = db[i];
      // A silent point under an upper limit alone has both distances at minus infinity, and the
      // tie names the upper limit.
      v.upper = over >= under;
    }
  }
  v.pass = v.checked && v.outside == 0;
  v.by = std::fabs(worst);
  return v;
}

Mask thd_mask(const Mask& mask) {
  Mask out;
  // The lower limit stays empty, so a point without a THD value cannot fail.
  out.upper = mask.thd;
  return out;
}

// `mask` must be the one the verdict came from, as its upper and lower lines supply the range
// shown when no point was judged.
std::string verdict_text(int sweep, const Verdict& v, const Mask& mask, bool thd) {
  const std::string head = "sweep " + std::to_string(sweep) + (thd ? " THD: " : ": ");
  if (!v.checked) {
    double from = std::numeric_limits<double>::infinity(), to = 0;
    for (const Limit* kind : {&mask.upper, &mask.lower})
      if (!kind->empty()) {
        from = std::min(from, kind->points.hz.front());
        to = std::max(to, kind->points.hz.back());
      }
    return head + "fail: no point within the mask (" + hz_text(from) + " to " + hz_text(to) + ")";
  }
  const std::string limit = thd ? "the THD limit" : v.upper ? "the upper limit" : "the lower limit";
  // Any point with a level beats a silent one's minus infinity, so a passing verdict holds NaN
  // only when every judged point was silent.
  if (v.pass && std::isnan(v.db)) return head + "pass: no signal where the upper limit holds";
  // The point's dB to as many decimals as its distance, which tells it
  // from the limit's.
  const int decimals = decimals_of(v.by);
  const std::string where =
      hz_text(v.hz) + ": " + (std::isnan(v.db) ? "no signal" : db_text(v.db, decimals));
  if (v.pass && v.by == 0) return head + "pass, closest at " + where + ", at " + limit;
  if (v.pass)
    return head + "pass, closest at " + where + ", " + db_text(v.by, decimals) +
           (v.upper ? " under " : " over ") + limit;
  // A silent point fails only against a lower limit and its distance is infinite, so no figure is
  // printed.
  const std::string how = std::isnan(v.db)
                              ? std::string(", below ")
                              : ", " + db_text(v.by, decimals) + (v.upper ? " above " : " below ");
  return head + "fail at " + where + how + limit + "; " + std::to_string(v.outside) +
         (v.outside == 1 ? " point" : " points") + " outside";
}

}  // namespace report
