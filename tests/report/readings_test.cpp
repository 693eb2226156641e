// The detector's readings in the exports and the check: a small .snv with a
// companion NAME.json of known readings, its CSV columns and FRD phase
// value by value, the 8-bit file's bytes with --detector peak, without a
// companion or with a stale or broken one (one line, the 8-bit values),
// and thd lines of a mask judged against the readings' THD.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/companion.h"
#include "base/sha256.h"
#include "report/export.h"
#include "report/plot_export.h"
#include "report/readings.h"

namespace {

using base::PointReading;
using report::Detector;

// Two sweeps of three points upward from F-number 100 at x1; the levels
// {255, 129}, {128, 0}, {191, 255}.
std::string two_sweeps_of_three(unsigned char first = 255) {
  std::string b(base::kFileBytes, '\0');
  const unsigned char header[] = {0x00, 0x1A, 2, 0, 3, 0, 1, 0, 200, 0, 100, 0};
  std::memcpy(&b[0], header, sizeof header);
  const unsigned char levels[3][2] = {{first, 129}, {128, 0}, {191, 255}};
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 2; ++c) b[12 + 7 * p + c] = static_cast<char>(levels[p][c]);
  return b;
}

// The CSV of that file from its 8-bit levels alone, as it always was.
const char* const kEightBitCsv =
    "frequency_hz,graph_hz,sweep1,sweep1_db,sweep2,sweep2_db\n"
    "75.86,76.26,255,0.00,129,-42.08\n"
    "76.62,77.02,128,,0,\n"
    "77.38,77.78,191,-6.09,255,0.00\n";

PointReading with_values(double level, std::optional<double> phase, std::optional<double> thd,
                         std::optional<double> thdn, std::array<std::optional<double>, 4> h,
                         double noise, bool settled) {
  PointReading r;
  r.has_values = true;
  r.periods = 20;
  r.level_db = level;
  r.phase_deg = phase;
  r.thd_db = thd;
  r.thdn_db = thdn;
  r.harmonics_db = h;
  r.noise_db = noise;
  r.stimulus_thd_db = -80;
  r.settled = settled;
  return r;
}

// Sweep 1: a whole reading, one without values (the 8-bit level 128: no
// signal either), none; sweep 2: one without phase or THD, unsettled, one
// where the 8-bit level has no signal, none.
base::Companion companion_for(const std::string& snv) {
  base::Companion c;
  c.generator = "test";
  c.snv_sha256 = base::sha256_hex({reinterpret_cast<const unsigned char*>(snv.data()), snv.size()});
  PointReading empty;
  c.sweeps = {
      {with_values(-0.5, 45.25, -40, -38.5, {-50, -41, std::nullopt, -60}, -70, true), empty,
       std::nullopt},
      {with_values(-3, std::nullopt, std::nullopt, -20, {}, -65.5, false),
       with_values(-10, 170.5, -30, -29, {-35, std::nullopt, std::nullopt, std::nullopt}, -60,
                   true),
       std::nullopt},
  };
  return c;
}

class Readings : public ::testing::Test {
 protected:
  Readings() {
    char name[] = "/tmp/sonovia-readings-XXXXXX";
    dir_ = mkdtemp(name);
    snv_ = dir_ + "/m.snv";
    put(snv_, two_sweeps_of_three());
  }
  ~Readings() override { std::filesystem::remove_all(dir_); }

  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void with_companion() const {
    ASSERT_EQ(base::write_companion(snv_, companion_for(two_sweeps_of_three())), "");
  }
  std::string exported(report::ExportRequest::Format format, Detector detector,
                       int sweep = 1) const {
    report::ExportRequest r;
    r.format = format;
    r.file = snv_;
    r.sweep = sweep;
    r.detector = detector;
    std::string text, error;
    EXPECT_EQ(report::run_export(r, &text, &error), 0) << error;
    return text;
  }
  std::string csv(Detector detector = Detector::Full) const {
    return exported(report::ExportRequest::Format::Csv, detector);
  }

  std::string dir_, snv_;
};

TEST_F(Readings, TheCsvHasEachSweepsReadingsAfterItsDb) {
  with_companion();
  const std::string head =
      "frequency_hz,graph_hz,"
      "sweep1,sweep1_db,sweep1_phase_deg,sweep1_thd_db,sweep1_thdn_db,sweep1_h2_db,sweep1_h3_db,"
      "sweep1_h4_db,sweep1_h5_db,sweep1_noise_db,sweep1_settled,"
      "sweep2,sweep2_db,sweep2_phase_deg,sweep2_thd_db,sweep2_thdn_db,sweep2_h2_db,sweep2_h3_db,"
      "sweep2_h4_db,sweep2_h5_db,sweep2_noise_db,sweep2_settled\n";
  // The dB is the reading's level where there is one with values (sweep
  // 2's second point, whose 8-bit level has no signal, too), the 8-bit
  // level's elsewhere; an absent value is an empty cell.
  EXPECT_EQ(csv(), head +
                       "75.86,76.26,255,-0.50,45.25,-40.00,-38.50,-50.00,-41.00,,-60.00,-70.00,1,"
                       "129,-3.00,,,-20.00,,,,,-65.50,0\n"
                       "76.62,77.02,128,,,,,,,,,,,"
                       "0,-10.00,170.50,-30.00,-29.00,-35.00,,,,-60.00,1\n"
                       "77.38,77.78,191,-6.09,,,,,,,,,,"
                       "255,0.00,,,,,,,,,\n");
}

TEST_F(Readings, TheFrdHasTheReadingsPhaseAndLevel) {
  with_companion();
  using F = report::ExportRequest::Format;
  EXPECT_EQ(exported(F::Frd, Detector::Full, 1), "75.86 -0.50 45.25\n77.38 -6.09 0\n");
  EXPECT_EQ(exported(F::Frd, Detector::Full, 2),
            "75.86 -3.00 0\n76.62 -10.00 170.50\n77.38 0.00 0\n");
  EXPECT_EQ(exported(F::Frd, Detector::Peak, 2), "75.86 -42.08 0\n77.38 0.00 0\n");
}

// So is a companion with no reading of a stored point: a file loaded and
// saved again, whose sweeps the detector never read.
TEST_F(Readings, PeakOrNoReadingIsTheEightBitExport) {
  EXPECT_EQ(csv(), kEightBitCsv);
  base::Companion unread = companion_for(two_sweeps_of_three());
  unread.sweeps = {{std::nullopt, PointReading{}, std::nullopt}, {}};
  unread.reference = {companion_for(two_sweeps_of_three()).sweeps[0][0]};
  ASSERT_EQ(base::write_companion(snv_, unread), "");
  EXPECT_EQ(csv(), kEightBitCsv);
  with_companion();
  EXPECT_EQ(csv(Detector::Peak), kEightBitCsv);
}

// A companion of another save, or no companion at all: one line naming the
// file, and the 8-bit values; a missing one says nothing.
TEST_F(Readings, AStaleOrBrokenCompanionIsOneLineAndTheEightBitValues) {
  const std::string json = dir_ + "/m.json";
  struct Case {
    const char* what;
    bool stale;
    const char* text;  // the companion's text, or null for none
  } cases[] = {
      {"missing", false, nullptr},
      {"stale", true, nullptr},
      {"broken", false, "{\"format\": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(json);
    put(snv_, two_sweeps_of_three());
    if (c.stale) {
      with_companion();
      put(snv_, two_sweeps_of_three(254));  // saved again, the companion left behind
    }
    if (c.text) put(json, c.text);
    std::string warning;
    const report::Readings r = report::load_readings(snv_, Detector::Full, &warning);
    EXPECT_TRUE(r.sweeps.empty());
    if (!c.stale && !c.text) {
      EXPECT_EQ(warning, "");
      continue;
    }
    EXPECT_NE(warning.find(json), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
    if (c.stale) {
      EXPECT_NE(warning.find("stale"), std::string::npos) << warning;
    }
  }
  // With --detector peak the companion is not even read.
  std::string warning;
  EXPECT_TRUE(report::load_readings(snv_, Detector::Peak, &warning).sweeps.empty());
  EXPECT_EQ(warning, "");
}

// run_check against thd lines: sweep 1's THD is -40 dB at 75.86 Hz, sweep
// 2's -30 dB at 76.62 Hz, and the others have none.
TEST_F(Readings, ThdLinesAreJudgedOnTheReadingsThd) {
  const std::string mask = dir_ + "/mask.txt";
  auto check = [&](const std::string& lines, int sweep, std::string* text, std::string* error) {
    put(mask, lines);
    report::CheckRequest r;
    r.file = snv_;
    r.limits = mask;
    r.sweep = sweep;
    return report::run_check(r, text, error);
  };
  const std::string thd = "thd 70 -35\nthd 80 -35\n";
  std::string text, error;
  // Without readings there is nothing to judge.
  EXPECT_EQ(check(thd, 0, &text, &error), 2);
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, snv_ + ": sweep 1 has no THD readings within the mask's thd lines to check");

  with_companion();
  struct Case {
    std::string mask;
    int sweep, status;
    const char* text;
  } cases[] = {
      {thd, 1, 0,
       "sweep 1 THD: pass, closest at 75.86 Hz: -40.00 dB, 5.00 dB under the THD limit\n"},
      {thd, 0, 1,
       "sweep 1 THD: pass, closest at 75.86 Hz: -40.00 dB, 5.00 dB under the THD limit\n"
       "sweep 2 THD: fail at 76.62 Hz: -30.00 dB, 5.00 dB above the THD limit; 1 point outside\n"},
      // With level lines, each sweep's level first, then its THD.
      {"upper 70 10\nupper 80 10\n" + thd, 1, 0,
       "sweep 1: pass, closest at 75.86 Hz: -0.50 dB, 10.50 dB under the upper limit\n"
       "sweep 1 THD: pass, closest at 75.86 Hz: -40.00 dB, 5.00 dB under the THD limit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    text.clear();
    EXPECT_EQ(check(c.mask, c.sweep, &text, &error), c.status) << error;
    EXPECT_EQ(text, c.text);
  }
  // thd lines where no point has THD: it cannot check.
  text.clear();
  EXPECT_EQ(check("thd 77 -35\nthd 80 -35\n", 1, &text, &error), 2);
  EXPECT_EQ(error, snv_ + ": sweep 1 has no THD readings within the mask's thd lines to check");
}

}  // namespace
