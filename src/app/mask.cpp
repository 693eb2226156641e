/*
 * Turns a limit-mask text into two limit lines, judges a sweep's levels against them and words the
 * outcome. Parsing gathers points into a local mask and hands it over only after the whole-file
 * checks pass. Parsing's crossing check and the sweep check both get their limits from limit_db,
 * which answers nothing outside a line's own span. check_sweep reduces a sweep to one Verdict, and
 * verdict_text relies on the infinities and NaN that it leaves there.
 */
#include "app/mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/text_lines.h"

namespace app {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// The fields are views into the line's own characters, so they must not outlive the text being
// parsed.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at])) ++at;
    // Trailing blanks leave the scan at the end with nothing read, which must not count as a
    // field.
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

std::string hz_text(double hz) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f Hz", hz);
  return text;
}

std::string db_text(double db) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f dB", db);
  // A small negative such as -0.004 prints as minus zero, so the sign is dropped.
  return std::string(text) == "-0.00 dB" ? "0.00 dB" : text;
}

double hundredths(double v) {
  return std::round(v * 100.0) / 100.0;
}

// Where the upper line runs below the lower: both are straight between the
// points of either, so their points are where to look. NaN when nowhere.
double crossing(const Mask& mask) {
  if (mask.upper.empty() || mask.lower.empty()) return NAN;
  // Lines that merely touch are accepted. The upper line's points are tried first, so the
  // frequency returned need not be the lowest crossing.
  for (const Limit* kind : {&mask.upper, &mask.lower})
    for (double hz : kind->points.hz) {
      const auto up = limit_db(mask.upper, hz), low = limit_db(mask.lower, hz);
      if (up && low && *up < *low) return hz;
    }
  return NAN;
}

}  // namespace

bool parse_mask(std::string_view text, Mask* mask, std::string* error) {
  Mask read;
  TextLines lines(text);
  std::string_view line;
  int single_line[2] = {0, 0};  // the line of each kind's first point
  auto fail = [&](int line, const std::string& reason) {
    *error = "line " + std::to_string(line) + ": " + reason;
    return false;
  };
  while (lines.next(&line)) {
    const int line_number = lines.number();
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const auto fields = fields_of(line);
    if (fields.empty()) continue;
    if (fields.size() != 3 || (fields[0] != "upper" && fields[0] != "lower"))
      return fail(line_number, "not \"upper HZ DB\" or \"lower HZ DB\"");
    const auto hz = decimal(fields[1]), db = decimal(fields[2]);
    if (!hz || !db) return fail(line_number, "not a frequency in Hz and a level in dB");
    if (*hz <= 0) return fail(line_number, "a frequency of 0 Hz or below");
    if (std::fabs(*db) > kMicCalMaxDb) return fail(line_number, "a level beyond +-200 dB");
    const bool upper = fields[0] == "upper";
    MicCal& points = (upper ? read.upper : read.lower).points;
    // Each kind is compared only with its own last point, so upper and lower lines may be
    // interleaved in the file. An equal frequency is refused too.
    if (!points.hz.empty() && *hz <= points.hz.back())
      return fail(line_number, std::string("a frequency not above the ") +
                                   (upper ? "upper" : "lower") + " line's before");
    if (points.hz.empty()) single_line[upper ? 0 : 1] = line_number;
    points.hz.push_back(*hz);
    points.db.push_back(*db);
  }
  if (read.upper.empty() && read.lower.empty()) {
    *error = "no upper or lower lines";
    return false;
  }
  // Counts are known only once all lines are read, hence the remembered line number. This comes
  // before the crossing test because limit_db gives no value for a single point.
  if (read.upper.points.hz.size() == 1)
    return fail(single_line[0], "the upper line's only point: a limit needs two");
  if (read.lower.points.hz.size() == 1)
    return fail(single_line[1], "the lower line's only point: a limit needs two");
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
  // The range test is needed because mic_cal_db would hold the end values beyond the ends. Its
  // negated form also turns away a NaN frequency.
  if (p.hz.size() < 2 || !(hz >= p.hz.front() && hz <= p.hz.back())) return std::nullopt;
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
    // A limit that does not hold here scores -infinity, so it cannot win the maximum below. With
    // limits of -3 and -9 dB, a level of -4 gives over -1 and under -5: 1 dB inside, judged
    // against the upper.
    const double over = up ? (std::isnan(db[i]) ? -silent : hundredths(db[i] - *up)) : -silent;
    const double under = low ? (std::isnan(db[i]) ? silent : hundredths(*low - db[i])) : -silent;
    const double out = std::max(over, under);
    if (out > 0) ++v.outside;
    // The first judged point is taken whatever its score, even -infinity. On a tie the earlier
    // point stays.
    if (!v.checked || out > worst) {
      v.checked = true;
      worst = out;
      v.hz = hz[i];
      v.db = db[i];
      v.upper = over >= under;
    }
  }
  v.pass = v.checked && v.outside == 0;
  v.by = std::fabs(worst);
  return v;
}

std::string verdict_text(int sweep, const Verdict& v, const Mask& mask) {
  const std::string head = "sweep " + std::to_string(sweep) + ": ";
  if (!v.checked) {
    double from = std::numeric_limits<double>::infinity(), to = 0;
    for (const Limit* kind : {&mask.upper, &mask.lower})
      if (!kind->empty()) {
        from = std::min(from, kind->points.hz.front());
        to = std::max(to, kind->points.hz.back());
      }
    return head + "fail: no point within the mask (" + hz_text(from) + " to " + hz_text(to) + ")";
  }
  const std::string limit = v.upper ? "the upper limit" : "the lower limit";
  const std::string at = hz_text(v.hz) + ": " + (std::isnan(v.db) ? "no signal" : db_text(v.db));
  // Any finite level outranks a silent point's -infinity, so this is reached only when no judged
  // point had one.
  if (v.pass && std::isnan(v.db)) return head + "pass: no signal where the upper limit holds";
  if (v.pass)
    return head + "pass, closest at " + at + ", " + db_text(v.by) +
           (v.upper ? " under " : " over ") + limit;
  // Without a signal the distance is infinite, so no figure is printed. Such a failure is against
  // the lower limit.
  const std::string how = std::isnan(v.db)
                              ? std::string(", below ")
                              : ", " + db_text(v.by) + (v.upper ? " above " : " below ");
  return head + "fail at " + at + how + limit + "; " + std::to_string(v.outside) +
         (v.outside == 1 ? " point" : " points") + " outside";
}

}  // namespace app
