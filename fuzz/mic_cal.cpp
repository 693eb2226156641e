// Calibration files come from outside: whatever the bytes, the parser either
// refuses them with a line number that is one of the file's lines (or says it
// found no point), or gives points of rising frequencies above 0 Hz with
// finite levels in range; and the response between them is finite, within
// their levels, each point's own at its frequency and flat beyond the ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/mic_cal.h"
#include "target.h"

namespace {

using fuzz::check;

bool within(double v, double lo, double hi) {
  constexpr double kSlack = 1e-9;
  return std::isfinite(v) && v >= lo - kSlack && v <= hi + kSlack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  report::MicCal cal{{1.0}, {2.0}};
  std::string error;
  if (!report::parse_mic_cal(text, &cal, &error)) {
    check(cal.hz.size() == 1 && cal.hz[0] == 1.0 && cal.db.size() == 1 && cal.db[0] == 2.0);
    if (error.starts_with("line ")) {
      const long line = std::stol(error.substr(5));
      const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
      check(line >= 1 && line <= lines);
      check(error.find(": ", 5) != std::string::npos);
    } else {
      check(error == "no frequency and level lines");
    }
    return 0;
  }
  check(!cal.hz.empty() && cal.hz.size() == cal.db.size());
  for (std::size_t i = 0; i < cal.hz.size(); ++i) {
    check(std::isfinite(cal.hz[i]) && cal.hz[i] > 0);
    check(i == 0 || cal.hz[i] > cal.hz[i - 1]);
    check(within(cal.db[i], -report::kMicCalMaxDb, report::kMicCalMaxDb));
  }
  const auto [lo, hi] = std::minmax_element(cal.db.begin(), cal.db.end());
  for (std::size_t i = 0; i < cal.hz.size(); ++i) {
    check(report::mic_cal_db(cal, cal.hz[i]) == cal.db[i]);
    if (i + 1 < cal.hz.size()) {
      // Between two points the response stays between their levels.
      const double mid = std::sqrt(cal.hz[i]) * std::sqrt(cal.hz[i + 1]);
      check(within(report::mic_cal_db(cal, mid), std::min(cal.db[i], cal.db[i + 1]),
                   std::max(cal.db[i], cal.db[i + 1])));
    }
  }
  check(report::mic_cal_db(cal, cal.hz.front() / 2) == cal.db.front());
  check(report::mic_cal_db(cal, 0.0) == cal.db.front());
  check(report::mic_cal_db(cal, NAN) == cal.db.front());
  check(report::mic_cal_db(cal, cal.hz.back() * 2) == cal.db.back());
  check(report::mic_cal_db(cal, INFINITY) == cal.db.back());
  check(within(report::mic_cal_db(cal, 1000.0), *lo, *hi));
  return 0;
}
