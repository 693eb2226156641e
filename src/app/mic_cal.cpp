#include "app/mic_cal.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/text_lines.h"

namespace app {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// A line's fields and what stands between each two: blanks, a comma, or
// both.
struct Fields {
  struct Separator {
    bool comma = false, blank = false;
  };
  std::vector<std::string_view> fields;
  std::vector<Separator> separators;  // separators[i] follows fields[i]
};

// The fields of a line, apart at blanks or at one comma; nullopt for an
// empty field (",," or a comma at either end).
std::optional<Fields> fields_of(std::string_view line) {
  Fields read;
  std::size_t at = 0;
  auto skip_blanks = [&] {
    const std::size_t from = at;
    while (at < line.size() && blank(line[at])) ++at;
    return at > from;
  };
  skip_blanks();
  while (at < line.size()) {
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at]) && line[at] != ',') ++at;
    if (at == start) return std::nullopt;
    read.fields.push_back(line.substr(start, at - start));
    Fields::Separator separator;
    separator.blank = skip_blanks();
    if (at < line.size() && line[at] == ',') {
      ++at;
      separator.comma = true;
      separator.blank = skip_blanks() || separator.blank;
      if (at == line.size()) return std::nullopt;
    }
    if (at < line.size()) read.separators.push_back(separator);
  }
  return read;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with a sign or none: what stands before a decimal comma.
bool whole(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return all_digits(s);
}

// A comma with no blank beside it between a whole number and digits reads as
// a decimal comma ("1,5" for 1.5) where the line cannot mean a separator by
// it: its other fields stand apart by blanks ("20 1,5"), or it is the last
// of three comma-separated whole numbers ("20,1,5": a level of 1.5, or a
// phase of 5). Why the line is refused, or empty.
std::string decimal_comma(const Fields& line) {
  const auto& f = line.fields;
  const auto& s = line.separators;
  const bool blanks = std::any_of(s.begin(), s.end(), [](auto sep) { return sep.blank; });
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!s[i].comma || s[i].blank || !whole(f[i]) || !all_digits(f[i + 1])) continue;
    const std::string decimal = std::string(f[i]) + "." + std::string(f[i + 1]);
    if (blanks) return "a decimal comma (write " + decimal + ")";
    if (f.size() == 3 && i == 1 && whole(f[0]))
      return "a decimal comma or a phase (write " + decimal + ", or the level as " +
             std::string(f[1]) + ".0 before a phase)";
  }
  return {};
}

bool sensitivity(const std::vector<std::string_view>& fields) {
  if (fields.size() != 2 || fields[0].size() < 3) return false;
  const std::string_view unit = fields[0].substr(fields[0].size() - 2);
  if ((unit[0] != 'H' && unit[0] != 'h') || (unit[1] != 'z' && unit[1] != 'Z')) return false;
  return decimal(fields[0].substr(0, fields[0].size() - 2)) && decimal(fields[1]);
}

}  // namespace

bool parse_mic_cal(std::string_view text, MicCal* cal, std::string* error) {
  MicCal read;
  TextLines lines(text);
  std::string_view line;
  bool first = true;
  auto fail = [&](const std::string& reason) {
    *error = "line " + std::to_string(lines.number()) + ": " + reason;
    return false;
  };
  while (lines.next(&line)) {
    const auto split = fields_of(line);
    if (!split) return fail("an empty field between separators");
    const std::vector<std::string_view>& fields = split->fields;
    if (fields.empty() || fields[0][0] == '*' || fields[0][0] == '"') continue;
    if (const std::string why = decimal_comma(*split); !why.empty()) return fail(why);
    const bool was_first = first;
    first = false;
    if (was_first && sensitivity(fields)) continue;
    if (fields.size() < 2 || fields.size() > 3)
      return fail("not a frequency in Hz and a level in dB");
    const auto hz = decimal(fields[0]), db = decimal(fields[1]);
    if (!hz || !db || (fields.size() == 3 && !decimal(fields[2])))
      return fail("not a frequency in Hz and a level in dB");
    if (*hz <= 0) return fail("a frequency of 0 Hz or below");
    if (!read.hz.empty() && *hz <= read.hz.back())
      return fail("a frequency not above the line before's");
    if (std::fabs(*db) > kMicCalMaxDb) return fail("a level beyond +-200 dB");
    read.hz.push_back(*hz);
    read.db.push_back(*db);
  }
  if (read.hz.empty()) {
    *error = "no frequency and level lines";
    return false;
  }
  *cal = std::move(read);
  return true;
}

double mic_cal_db(const MicCal& cal, double hz) {
  if (cal.hz.empty()) return 0.0;
  // Not above the first point covers 0 Hz, below and NaN: none has a log.
  if (!(hz > cal.hz.front())) return cal.db.front();
  if (hz >= cal.hz.back()) return cal.db.back();
  const std::size_t hi =
      static_cast<std::size_t>(std::upper_bound(cal.hz.begin(), cal.hz.end(), hz) - cal.hz.begin());
  const std::size_t lo = hi - 1;
  const double l0 = std::log(cal.hz[lo]), l1 = std::log(cal.hz[hi]);
  // Points so close that their logs are one value: either end will do.
  if (!(l1 > l0)) return cal.db[lo];
  const double t = std::clamp((std::log(hz) - l0) / (l1 - l0), 0.0, 1.0);
  return cal.db[lo] + t * (cal.db[hi] - cal.db[lo]);
}

}  // namespace app
