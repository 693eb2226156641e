/*
 * Splits a text into numbered lines and reads strict decimal numbers.
 */
#include "report/text_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace report {

TextLines::TextLines(std::string_view text) : rest_(text) {
  // A UTF-8 byte order mark would otherwise stick to the first line's first word.
  if (rest_.starts_with("\xEF\xBB\xBF")) rest_.remove_prefix(3);
}

bool TextLines::next(std::string_view* line) {
  if (rest_.empty()) return false;
  ++number_;
  const std::size_t end = std::min(rest_.find('\n'), rest_.size());
  *line = rest_.substr(0, end);
  // A final newline adds no empty line: "a\n" is one line.
  rest_.remove_prefix(std::min(end + 1, rest_.size()));
  if (line->ends_with('\r')) line->remove_suffix(1);
  return true;
}

std::optional<double> decimal(std::string_view s) {
  // from_chars takes no '+', so it is removed here; "+-5" must not then pass as -5.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used: "3dB" is refused, as is "inf".
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace report
