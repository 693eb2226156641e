// The text of the small files the user hands the exports (calibration files,
// masks), read line by line as measurement tools write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/readable_file.h"

namespace report {

// The lines of `text`: a leading byte-order mark skipped, each line without
// its end ("\n" or "\r\n"), numbered from 1.
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  // The next line into `*line`; false at the end of the text.
  bool next(std::string_view* line);
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// A finite decimal number, a leading '+' allowed as calibration tools write
// it; none for "inf", "nan" or trailing characters.
std::optional<double> decimal(std::string_view s);

// Reads the file at `path`, of at most `limit` bytes, and parses its text
// into `*out`; false with `*error` "PATH: why" when either fails.
template <class T>
bool read_text_file(const std::string& path, std::uint64_t limit,
                    bool (*parse)(std::string_view, T*, std::string*), T* out, std::string* error) {
  std::string text;
  if (const std::string why = base::read_file(path, limit, &text); !why.empty()) {
    *error = path + ": " + why;
    return false;
  }
  if (!parse(text, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace report
