#include "report/mic_cal.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "report/text_lines.h"

namespace report {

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
// phase of 5) in a file that writes no decimal point elsewhere. Where the
// file's other lines write decimal points ("20.0,-1.5,0.0"), commas are its
// separators, and "1000,0,0" is 1000 Hz, 0 dB and a phase of 0. Why the line
// is refused, or empty.
std::string decimal_comma(const Fields& line, bool decimal_points) {
  const auto& f = line.fields;
  const auto& s = line.separators;
  const bool blanks = std::any_of(s.begin(), s.end(), [](auto sep) { return sep.blank; });
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!s[i].comma || s[i].blank || !whole(f[i]) || !all_digits(f[i + 1])) continue;
    const std::string decimal = std::string(f[i]) + "." + std::string(f[i + 1]);
    if (blanks) return "a decimal comma (write " + decimal + ")";
    if (f.size() == 3 && i == 1 && whole(f[0]) && !decimal_points)
      return "a decimal comma or a phase (write " + decimal + ", or the level as " +
             std::string(f[1]) + ".0 before a phase)";
  }
  return {};
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_word(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && std::equal(word.begin(), word.end(), s.begin(),
                                               [](char w, char c) { return w == lower(c); });
}

bool holds_word(std::string_view s, std::string_view word) {
  for (std::size_t at = 0; at < s.size(); ++at)
    if (starts_with_word(s.substr(at), word)) return true;
  return false;
}

// The line's first word is "Sens" or "Sensitivity", in any case.
bool sensitivity_word(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && lower(line[end]) >= 'a' && lower(line[end]) <= 'z') ++end;
  constexpr std::string_view kWord = "sensitivity";
  return (end == 4 || end == kWord.size()) && starts_with_word(line, kWord.substr(0, end));
}

// A microphone's sensitivity, which its calibration file gives before the
// points and the response does not need: "1000Hz -38.6", or a line whose
// first word is "Sens" or "Sensitivity" and that gives a number in dB, as
// "Sens Factor =-1.378dB, SERNO: 7023270" or "Sensitivity -38.2 dBV".
bool sensitivity(std::string_view line, const std::vector<std::string_view>& fields) {
  if (sensitivity_word(line))
    return holds_word(line, "db") &&
           std::any_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (fields.size() != 2 || fields[0].size() < 3) return false;
  const std::string_view unit = fields[0].substr(fields[0].size() - 2);
  if (lower(unit[0]) != 'h' || lower(unit[1]) != 'z') return false;
  return decimal(fields[0].substr(0, fields[0].size() - 2)) && decimal(fields[1]);
}

// A note: a blank line, or one that starts with '*' or '"'.
bool note(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos || line[start] == '*' || line[start] == '"';
}

// Whether the file writes its numbers with a decimal point: a number with
// a '.' on a line that is not a note.
bool writes_decimal_points(std::string_view text) {
  TextLines lines(text);
  std::string_view line;
  while (lines.next(&line)) {
    if (note(line)) continue;
    const auto split = fields_of(line);
    if (!split) continue;
    for (std::string_view f : split->fields)
      if (f.find('.') != std::string_view::npos && decimal(f)) return true;
  }
  return false;
}

}  // namespace

bool parse_mic_cal(std::string_view text, MicCal* cal, std::string* error) {
  MicCal read;
  const bool decimal_points = writes_decimal_points(text);
  TextLines lines(text);
  std::string_view line;
  bool first = true;
  auto fail = [&](const std::string& reason) {
    *error = "line " + std::to_string(lines.number()) + ": " + reason;
    return false;
  };
  while (lines.next(&line)) {
    if (note(line)) continue;
    const std::string_view from_text = line.substr(line.find_first_not_of(" \t"));
    const auto split = fields_of(line);
    const bool was_first = first;
    first = false;
    if (was_first &&
        sensitivity(from_text, split ? split->fields : std::vector<std::string_view>{}))
      continue;
    if (!split) return fail("an empty field between separators");
    const std::vector<std::string_view>& fields = split->fields;
    if (const std::string why = decimal_comma(*split, decimal_points); !why.empty())
      return fail(why);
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

}  // namespace report
