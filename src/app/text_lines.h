// The text of the small files the user hands the exports (calibration files,
// masks), read line by line as measurement tools write them.
#pragma once

#include <optional>
#include <string_view>

namespace app {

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

}  // namespace app
