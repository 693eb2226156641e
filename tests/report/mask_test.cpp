// Limit masks in this process: the file format and its refusals by line,
// where a limit holds and what it is there, and the verdicts of sweeps
// that pass, fail by one point, lack signal, or miss the mask.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/measurement.h"
#include "report/mask.h"
#include "report/plot_export.h"
#include "report/sweep_db.h"

namespace {

report::Mask parsed(const std::string& text) {
  report::Mask mask;
  std::string error;
  EXPECT_TRUE(report::parse_mask(text, &mask, &error)) << text << ": " << error;
  return mask;
}

TEST(Mask, FileFormat) {
  struct Case {
    const char* text;
    std::vector<double> upper_hz, upper_db, lower_hz, lower_db;
  } cases[] = {
      {"upper 100 -3\nupper 1000 0\n", {100, 1000}, {-3, 0}, {}, {}},
      {"# a speaker's mask\nlower 200 -12 # the bass\n\n  lower\t2e3  +1.5\r\n",
       {},
       {},
       {200, 2000},
       {-12, 1.5}},
      {"\xEF\xBB\xBFupper 100 3\nlower 100 -3\nlower 500 -2\nupper 1000 3",
       {100, 1000},
       {3, 3},
       {100, 500},
       {-3, -2}},
      // Touching is not crossing.
      {"upper 100 0\nupper 1000 0\nlower 100 0\nlower 1000 -5\n",
       {100, 1000},
       {0, 0},
       {100, 1000},
       {0, -5}},
      // Steps: two points at one frequency, the level before and after.
      {"upper 100 -3\nupper 1000 -3\nupper 1000 0\nupper 5000 0\nlower 100 -9\nlower 100 "
       "-6\nlower 5000 -6\n",
       {100, 1000, 1000, 5000},
       {-3, -3, 0, 0},
       {100, 100, 5000},
       {-9, -6, -6}},
  };
  for (const auto& c : cases) {
    const report::Mask m = parsed(c.text);
    EXPECT_EQ(m.upper.points.hz, c.upper_hz) << c.text;
    EXPECT_EQ(m.upper.points.db, c.upper_db) << c.text;
    EXPECT_EQ(m.lower.points.hz, c.lower_hz) << c.text;
    EXPECT_EQ(m.lower.points.db, c.lower_db) << c.text;
  }
}

TEST(Mask, AMalformedMaskIsRefusedByItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"upper 100 0\nupper 200\n", "line 2:"},
      {"upper 100 0\nupper 200 1 2\n", "line 2:"},
      {"upper 100 0\nUpper 200 1\n", "line 2:"},
      {"upper 100 0\nmiddle 200 1\n", "line 2:"},
      {"upper 100 0\nupper 200 x\n", "line 2:"},
      {"upper 100 0\nupper 1e400 1\n", "line 2:"},
      {"upper 100 0\nupper 200 nan\n", "line 2:"},
      {"upper 100 0\nupper 200 +-1\n", "line 2:"},
      {"upper 100 0\nupper 200 1dB\n", "line 2:"},
      {"upper 0 0\nupper 200 1\n", "line 1:"},
      {"upper -100 0\nupper 200 1\n", "line 1:"},
      {"upper 100 250\nupper 200 1\n", "line 1:"},
      {"upper 100 0\nupper 100 1\n", "line 1: the upper line's only frequency"},
      {"upper 100 0\nupper 200 1\nupper 200 2\nupper 200 3\n",
       "line 4: a third point at 200.00 Hz"},
      {"upper 100 0\nupper 200 1\nupper 200 2\nupper 150 3\n", "line 4: a frequency below"},
      // A step of one line across the other's level.
      {"upper 100 0\nupper 500 0\nupper 500 -8\nupper 900 -8\nlower 100 -6\nlower 900 -6\n",
       "the upper line runs below the lower at 500.00 Hz"},
      // Both step at one frequency, the upper's before below the lower's after.
      {"upper 100 -3\nupper 500 -3\nupper 500 0\nupper 900 0\n"
       "lower 100 -9\nlower 500 -9\nlower 500 -2\nlower 900 -2\n",
       "the upper line runs below the lower at 500.00 Hz"},
      {"upper 100 0\nlower 50 -9\nupper 90 1\n", "line 3:"},
      {"# one point\n\nupper 100 0\nlower 100 -3\nlower 200 -3\n", "line 3:"},
      {"lower 100 -3\nupper 100 0\nupper 200 0\nlower 5e3 -3\nlower 9e3 -1\n# kinds mixed\n",
       nullptr},
      {"lower 100 -3\n", "line 1:"},
      {"", "no upper, lower or thd lines"},
      {"# only a comment\n\n", "no upper, lower or thd lines"},
      {"upper 100 0\nupper 1000 -10\nlower 100 -20\nlower 1000 -5\n", "the upper line runs below"},
  };
  for (const auto& c : cases) {
    report::Mask mask;
    mask.upper.points = {{1, 2}, {3, 4}};
    std::string error;
    const bool ok = report::parse_mask(c.text, &mask, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.text << ": " << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(error.find(c.error), 0u) << c.text << ": " << error;
    EXPECT_EQ(mask.upper.points.hz, (std::vector<double>{1, 2})) << "left as it was";
  }
}

// thd lines: a limit of their own, apart from the level's (a thd line
// below the lower is no crossing), held to the same rules by their line.
TEST(Mask, ThdLinesAreAnUpperLimitOfTheirOwn) {
  const report::Mask m = parsed(
      "upper 100 0\nupper 1000 0\nthd 100 -40\nthd 1000 -30\n"
      "thd 1000 -20\nthd 5000 -20 # a step up\nlower 100 -6\n"
      "lower 1000 -6\n");
  EXPECT_EQ(m.thd.points.hz, (std::vector<double>{100, 1000, 1000, 5000}));
  EXPECT_EQ(m.thd.points.db, (std::vector<double>{-40, -30, -20, -20}));
  EXPECT_TRUE(m.thd.upper);
  EXPECT_EQ(m.upper.points.hz, (std::vector<double>{100, 1000}));
  // Interpolated on the log frequency axis; at the step, the stricter.
  EXPECT_NEAR(*report::limit_db(m.thd, 316.227766), -35, 1e-9);
  EXPECT_EQ(*report::limit_db(m.thd, 1000), -30);
  EXPECT_FALSE(report::limit_db(m.thd, 6000));
  EXPECT_EQ(report::thd_mask(m).upper.points.hz, m.thd.points.hz);
  EXPECT_TRUE(report::thd_mask(m).lower.empty());
  EXPECT_TRUE(parsed("thd 20 -60\nthd 20000 -40\n").upper.empty());

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"thd 100 -40\n", "line 1: the thd line's only frequency: a limit needs two"},
      {"thd 100 -40\nthd 50 -40\n", "line 2: a frequency below the thd line's before"},
      {"thd 100 -40\nthd 200 -40\nthd 200 -30\nthd 200 -20\n",
       "line 4: a third point at 200.00 Hz in the thd line: a step takes two"},
      {"thd 100 -40\nthd 200 -400\n", "line 2: a level beyond +-200 dB"},
      {"thd 100\n", "line 1: not \"upper HZ DB\", \"lower HZ DB\" or \"thd HZ DB\""},
  };
  for (const auto& c : cases) {
    report::Mask mask;
    std::string error;
    EXPECT_FALSE(report::parse_mask(c.text, &mask, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(Mask, ALimitHoldsFromItsFirstToItsLastFrequency) {
  const report::Mask m = parsed("upper 100 0\nupper 1000 -6\nupper 10000 -6\n");
  struct Case {
    double hz;
    bool holds;
    double db;
  } cases[] = {
      {99.999, false, 0},   {100, true, 0},   {316.227766, true, -3},
      {1000, true, -6},     {5000, true, -6}, {10000, true, -6},
      {10000.01, false, 0}, {0, false, 0},    {NAN, false, 0},
  };
  for (const auto& c : cases) {
    const auto v = report::limit_db(m.upper, c.hz);
    ASSERT_EQ(v.has_value(), c.holds) << c.hz;
    if (v) {
      EXPECT_NEAR(*v, c.db, 1e-6) << c.hz;
    }
  }
  EXPECT_FALSE(report::limit_db(m.lower, 1000).has_value()) << "no lower line";
}

// At a step the line is vertical: either side takes its own level, and the
// step's own frequency the stricter of the two, for the upper line its
// lower level and for the lower line its higher.
TEST(Mask, AtAStepThePointIsJudgedAgainstTheStricterLevel) {
  const report::Mask m = parsed(
      "upper 100 -6\nupper 1000 -6\nupper 1000 0\nupper 4000 0\nupper 4000 -10\nupper 8000 -10\n"
      "lower 100 -20\nlower 1000 -20\nlower 1000 -12\nlower 8000 -12\n");
  struct Case {
    double hz, upper, lower;
  } cases[] = {
      {999.999, -6, -20}, {1000, -6, -12},      {1000.001, 0, -12}, {2000, 0, -12},
      {4000, -10, -12},   {4000.001, -10, -12}, {100, -6, -20},     {8000, -10, -12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_NEAR(*report::limit_db(m.upper, c.hz), c.upper, 1e-6);
    EXPECT_NEAR(*report::limit_db(m.lower, c.hz), c.lower, 1e-6);
  }
  // Sweeps with points at the steps' frequencies: -3 dB at 1000 Hz fails
  // against the level before the step up, though it would pass just after;
  // -5 dB at 4000 Hz fails against the level after the step down.
  const std::vector<double> hz = {500, 1000, 2000, 4000, 6000};
  struct Sweep {
    std::vector<double> db;
    bool pass;
    double worst_hz;
  } sweeps[] = {
      {{-8, -8, -8, -11, -11}, true, 4000},
      {{-8, -3, -3, -11, -11}, false, 1000},
      {{-8, -8, -5, -5, -11}, false, 4000},
  };
  for (const auto& s : sweeps) {
    const report::Verdict v = report::check_sweep(m, hz, s.db);
    EXPECT_EQ(v.pass, s.pass) << s.worst_hz;
    EXPECT_EQ(v.hz, s.worst_hz);
  }
}

// A sweep of points at 100, 200, ... 1000 Hz, every one at `db` but those
// given.
std::vector<double> hz_list() {
  std::vector<double> hz;
  for (int k = 1; k <= 10; ++k) hz.push_back(100.0 * k);
  return hz;
}

TEST(Mask, Verdicts) {
  // Between 200 and 800 Hz the sweep stays from -6 to 0 dB.
  const char* kMask = "upper 200 0\nupper 800 0\nlower 200 -6\nlower 800 -6\n";
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> set;  // point index, dB (NaN: no signal)
    bool pass;
    int outside;
    double hz, by;
    bool upper;
    const char* text;
  } cases[] = {
      {"inside",
       {},
       true,
       0,
       200,
       3,
       true,
       "sweep 1: pass, closest at 200.00 Hz: -3.00 dB, 3.00 dB under the upper limit"},
      {"nearer the lower",
       {{1, -5.5}},
       true,
       0,
       200,
       0.5,
       false,
       "sweep 1: pass, closest at 200.00 Hz: -5.50 dB, 0.50 dB over the lower limit"},
      {"on the limit",
       {{4, 0.0}},
       true,
       0,
       500,
       0,
       true,
       "sweep 1: pass, closest at 500.00 Hz: 0.00 dB, at the upper limit"},
      // Above by less than the exports' 0.01 dB is above: a fail, its
      // distance to as many decimals as it takes.
      {"above by 0.0049 dB",
       {{4, 0.0049}},
       false,
       1,
       500,
       0.0049,
       true,
       "sweep 1: fail at 500.00 Hz: 0.0049 dB, 0.0049 dB above the upper limit; 1 point outside"},
      {"above by 0.0051 dB",
       {{4, 0.0051}},
       false,
       1,
       500,
       0.0051,
       true,
       "sweep 1: fail at 500.00 Hz: 0.01 dB, 0.01 dB above the upper limit; 1 point outside"},
      {"under by 0.0003 dB",
       {{4, -0.0003}},
       true,
       0,
       500,
       0.0003,
       true,
       "sweep 1: pass, closest at 500.00 Hz: -0.00030 dB, 0.00030 dB under the upper limit"},
      {"below by 0.002 dB",
       {{6, -6.002}},
       false,
       1,
       700,
       0.002,
       false,
       "sweep 1: fail at 700.00 Hz: -6.0020 dB, 0.0020 dB below the lower limit; 1 point outside"},
      {"one point over",
       {{4, 0.5}},
       false,
       1,
       500,
       0.5,
       true,
       "sweep 1: fail at 500.00 Hz: 0.50 dB, 0.50 dB above the upper limit; 1 point outside"},
      {"one point under",
       {{6, -7.25}},
       false,
       1,
       700,
       1.25,
       false,
       "sweep 1: fail at 700.00 Hz: -7.25 dB, 1.25 dB below the lower limit; 1 point outside"},
      {"the worst of three", {{2, 1}, {3, -9}, {5, 2}}, false, 3, 400, 3, false, nullptr},
      {"outside where no limit holds", {{0, 20}, {9, -40}}, true, 0, 200, 3, true, nullptr},
      {"no signal",
       {{3, NAN}, {5, 1}},
       false,
       2,
       400,
       INFINITY,
       false,
       "sweep 1: fail at 400.00 Hz: no signal, below the lower limit; 2 points outside"},
  };
  const report::Mask mask = parsed(kMask);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> db(10, -3.0);
    for (const auto& [i, v] : c.set) db[i] = v;
    const report::Verdict v = report::check_sweep(mask, hz_list(), db);
    EXPECT_TRUE(v.checked);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_EQ(v.outside, c.outside);
    EXPECT_EQ(v.hz, c.hz);
    if (std::isinf(c.by))
      EXPECT_TRUE(std::isinf(v.by)) << v.by;
    else
      EXPECT_NEAR(v.by, c.by, 1e-9);
    EXPECT_EQ(v.upper, c.upper);
    if (c.text) {
      EXPECT_EQ(report::verdict_text(1, v, mask), c.text);
    }
  }
}

TEST(Mask, ASweepOutsideTheMasksFrequenciesFails) {
  const report::Mask mask = parsed("upper 2000 0\nupper 4000 0\nlower 3000 -6\nlower 5000 -6\n");
  const report::Verdict v = report::check_sweep(mask, hz_list(), std::vector<double>(10, -3.0));
  EXPECT_FALSE(v.checked);
  EXPECT_FALSE(v.pass);
  EXPECT_EQ(report::verdict_text(2, v, mask),
            "sweep 2: fail: no point within the mask (2000.00 Hz to 5000.00 Hz)");
  // An upper limit alone passes a sweep without signal.
  const report::Mask upper = parsed("upper 100 0\nupper 1000 0\n");
  const report::Verdict silent =
      report::check_sweep(upper, hz_list(), std::vector<double>(10, NAN));
  EXPECT_TRUE(silent.pass);
  EXPECT_EQ(report::verdict_text(1, silent, upper),
            "sweep 1: pass: no signal where the upper limit holds");
}

// run_check reads the files as the exports do, and says 0, 1 or 2.
class CheckRun : public ::testing::Test {
 protected:
  CheckRun() {
    char name[] = "/tmp/sonovia-check-XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~CheckRun() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Three sweeps of 400 F-numbers from 300 at x4: the first flat at level
  // 191 (-6.09 dB), the second as the first with one point at full scale,
  // the third with no signal at one point.
  std::string file() const {
    std::string b(base::kFileBytes, '\0');
    const unsigned char header[] = {0x00, 0x1A, 3, 0, 0x90, 1, 4, 0, 0xBB, 2, 0x2C, 1};
    std::memcpy(&b[0], header, sizeof header);
    for (int p = 0; p < 400; ++p)
      for (int c = 0; c < 3; ++c) b[12 + 7 * p + c] = static_cast<char>(191);
    b[12 + 7 * 200 + 1] = static_cast<char>(255);
    b[12 + 7 * 100 + 2] = static_cast<char>(128);
    return write("m.snv", b);
  }

  std::string dir_;
};

TEST_F(CheckRun, StatusAndLines) {
  const std::string mask =
      write("mask.txt", "upper 100 -3\nupper 9000 -3\nlower 100 -9\nlower 9000 -9\n");
  struct Case {
    int sweep;
    int status;
    std::vector<std::string> starts;
  } cases[] = {
      {0, 1, {"sweep 1: pass", "sweep 2: fail at ", "sweep 3: fail at "}},
      {1, 0, {"sweep 1: pass, closest at "}},
      {2, 1, {"sweep 2: fail at "}},
  };
  for (const auto& c : cases) {
    report::CheckRequest r;
    r.file = file();
    r.limits = mask;
    r.sweep = c.sweep;
    std::string text, error;
    EXPECT_EQ(report::run_check(r, &text, &error), c.status) << c.sweep << ": " << error;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), c.starts.size()) << text;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].find(c.starts[i]), 0u) << lines[i];
  }
  // The second sweep fails at its one full-scale point: F-number 500 at x4.
  base::Measurement m;
  ASSERT_TRUE(base::read_measurement(file(), &m));
  report::CheckRequest r;
  r.file = file();
  r.limits = mask;
  r.sweep = 2;
  std::string text, error;
  report::run_check(r, &text, &error);
  char hz[32];
  std::snprintf(hz, sizeof hz, "%.2f", report::sweep_point_hz(m, 200));
  EXPECT_EQ(text, "sweep 2: fail at " + std::string(hz) +
                      " Hz: 0.00 dB, 3.00 dB above the upper limit; 1 point outside\n");
}

TEST_F(CheckRun, FilesItCannotUseAreStatusTwo) {
  const std::string good = write("good.txt", "upper 100 0\nupper 900 0\n");
  struct Case {
    std::string file, mask, says;
    int sweep = 0;
  } cases[] = {
      {file(), write("bad.txt", "upper 100 0\nupper 900\n"), "bad.txt: line 2:"},
      {file(), dir_ + "/none.txt", "none.txt"},
      {write("short.snv", "\x00\x1A"), good, "short.snv: not a measurement file"},
      {file(), good, "no sweep 4 (it holds 3)", 4},
  };
  for (const auto& c : cases) {
    report::CheckRequest r;
    r.file = c.file;
    r.limits = c.mask;
    r.sweep = c.sweep;
    std::string text, error;
    EXPECT_EQ(report::run_check(r, &text, &error), 2) << c.says;
    EXPECT_EQ(text, "");
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
