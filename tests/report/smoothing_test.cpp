// Fractional-octave smoothing of a measurement's dB, in this process: a
// single peak's smoothed height and reach worked out from the F-numbers
// alone, points without signal, both sweep directions, and the CSV and FRD
// exports that take it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/measurement.h"
#include "report/export.h"
#include "report/sweep_db.h"

namespace {

constexpr int kFlat = 160, kPeak = 255;

double power(int level) {
  const double a = (level - 128) / 127.0;
  return a * a;
}

// `points` F-numbers upward from `first` (downward when `down`) at x1, every
// column at kFlat but F-number `peak_at`, which is full scale.
std::unique_ptr<base::Measurement> one_peak(int first, int points, int peak_at, bool down = false,
                                            int columns = 1) {
  auto m = std::make_unique<base::Measurement>();
  m->columns = columns;
  m->points = points;
  m->multiplier = 1;
  m->swstart = first;
  m->swstop = down ? first - points + 1 : first + points - 1;
  for (int i = 0; i < points; ++i) {
    const int n = down ? first - i : first + i;
    for (int c = 0; c < 7; ++c)
      m->levels[i][c] = static_cast<unsigned char>(n == peak_at ? kPeak : kFlat);
  }
  return m;
}

// The F-numbers of whole ones from `from` to `to` whose 1/n-octave band
// holds F-number `f`, the band taken straight from its definition.
std::vector<int> bands_holding(int f, int n, int from, int to) {
  const double half = std::pow(2.0, 1.0 / (2.0 * n));
  std::vector<int> out;
  for (int k = from; k <= to; ++k)
    if (k / half <= f && f <= k * half) out.push_back(k);
  return out;
}

TEST(Smoothing, APeaksHeightOverAThirdOctaveIsItsBandsMeanPower) {
  // F-number 600's third octave runs from 534.5 to 673.5: 535 to 673.
  const auto m = one_peak(24, 1000, 600);
  const report::SweepDb db = report::sweep_db(*m, nullptr, 3);
  const int in_band = 673 - 535 + 1;
  const double expected = 10 * std::log10(((in_band - 1) * power(kFlat) + 1.0) / in_band);
  EXPECT_NEAR(db.db[0][576], expected, 1e-9);
  // Averaged in dB, the peak would stand 0.35 dB lower.
  const double in_db = ((in_band - 1) * report::level_db(kFlat) + 0.0) / in_band;
  EXPECT_GT(db.db[0][576], in_db + 0.3);
  // Far from the peak the flat response stays as it is.
  EXPECT_NEAR(db.db[0][0], report::level_db(kFlat), 1e-12);
  EXPECT_NEAR(db.db[0][999], report::level_db(kFlat), 1e-12);
}

// A point is raised exactly when its band holds the peak.
TEST(Smoothing, EachBandRaisesThePointsWhoseBandHoldsThePeak) {
  const auto m = one_peak(24, 1000, 600);
  for (int n : {1, 3, 6, 12, 24, 48}) {
    SCOPED_TRACE("1/" + std::to_string(n) + " octave");
    const report::SweepDb db = report::sweep_db(*m, nullptr, n);
    const std::vector<int> raised = bands_holding(600, n, 24, 1023);
    std::vector<int> seen;
    for (int i = 0; i < 1000; ++i)
      if (db.db[0][i] > report::level_db(kFlat) + 1e-9) seen.push_back(24 + i);
    EXPECT_EQ(seen, raised);
    // Each raised point holds the peak among as many points as its band.
    for (int k : {raised.front(), 600, raised.back()}) {
      const int count = static_cast<int>(bands_holding(k, n, 24, 1023).size());
      const double expected = 10 * std::log10(((count - 1) * power(kFlat) + 1.0) / count);
      EXPECT_NEAR(db.db[0][k - 24], expected, 1e-9) << "F-number " << k;
    }
  }
}

TEST(Smoothing, PointsWithoutSignalStayEmptyAndAreLeftOut) {
  auto m = one_peak(24, 1000, 0);
  // Every third point without signal, one at the zero and one below it.
  for (int i = 0; i < 1000; i += 3) m->levels[i][0] = static_cast<unsigned char>(i % 2 ? 128 : 7);
  const report::SweepDb db = report::sweep_db(*m, nullptr, 3);
  for (int i = 0; i < 1000; ++i) {
    if (i % 3 == 0)
      EXPECT_TRUE(std::isnan(db.db[0][i])) << i;
    else
      EXPECT_NEAR(db.db[0][i], report::level_db(kFlat), 1e-12) << i;
  }
}

TEST(Smoothing, ADownwardSweepSmoothsAsAnUpwardOne) {
  const auto up = one_peak(24, 1000, 600);
  const auto down = one_peak(1023, 1000, 600, true);
  for (int n : {1, 6, 48}) {
    const report::SweepDb a = report::sweep_db(*up, nullptr, n),
                          b = report::sweep_db(*down, nullptr, n);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(a.hz[i], b.hz[999 - i]);
      EXPECT_NEAR(a.db[0][i], b.db[0][999 - i], 1e-9) << "1/" << n << ", point " << i;
    }
  }
}

class SmoothedExports : public ::testing::Test {
 protected:
  SmoothedExports() {
    char name[] = "/tmp/sonovia-smooth-XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~SmoothedExports() override { std::filesystem::remove_all(dir_); }

  // Writes `m` as a file the program could have saved.
  std::string save(const base::Measurement& m) const {
    std::string b(base::kFileBytes, '\0');
    auto put16 = [&](int at, int v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0, base::kMagic);
    put16(2, m.columns);
    put16(4, m.points);
    put16(6, static_cast<int>(m.multiplier));
    put16(8, m.swstop);
    put16(10, m.swstart);
    std::memcpy(&b[12], m.levels, sizeof m.levels);
    const std::string path = dir_ + "/m.snv";
    std::ofstream(path, std::ios::binary) << b;
    return path;
  }

 private:
  std::string dir_;
};

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

TEST_F(SmoothedExports, CsvAndFrdGiveTheSmoothedDb) {
  // A file holds at most 999 points.
  const auto m = one_peak(24, 999, 600, false, 2);
  const report::SweepDb db = report::sweep_db(*m, nullptr, 3);
  report::ExportRequest r;
  r.file = save(*m);
  r.smoothing = 3;
  std::string csv, frd, error;
  ASSERT_EQ(report::run_export(r, &csv, &error), 0) << error;
  r.format = report::ExportRequest::Format::Frd;
  r.sweep = 2;
  ASSERT_EQ(report::run_export(r, &frd, &error), 0) << error;
  std::istringstream csv_lines(csv), frd_lines(frd);
  std::string line;
  std::getline(csv_lines, line);
  for (int i = 0; i < 999; ++i) {
    ASSERT_TRUE(std::getline(csv_lines, line));
    const std::string dbs = fixed2(db.db[0][i]);
    // The levels stay as measured; the dB are smoothed.
    EXPECT_EQ(line, fixed2(db.hz[i]) + "," + fixed2(report::point_hertz(*m, i)) + "," +
                        std::to_string(m->levels[i][0]) + "," + dbs + "," +
                        std::to_string(m->levels[i][1]) + "," + dbs)
        << i;
    ASSERT_TRUE(std::getline(frd_lines, line));
    EXPECT_EQ(line, fixed2(db.hz[i]) + " " + dbs + " 0") << i;
  }
  // The peak's row, against the height worked out above.
  const int in_band = 673 - 535 + 1;
  EXPECT_EQ(fixed2(db.db[0][576]),
            fixed2(10 * std::log10(((in_band - 1) * power(kFlat) + 1.0) / in_band)));
}

}  // namespace
