// Measurement files exported as text in this process: the CSV and FRD a
// small file gives, the frequencies against the graph's own, the sweeps an
// export takes, and the microphone calibration (its file and what it does
// to the dB). Files are written into a directory of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/graph.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"
#include "report/export.h"
#include "report/mic_cal.h"

namespace {

namespace fs = std::filesystem;
using Format = report::ExportRequest::Format;

// The fields of a measurement file; levels not set are 0.
struct Snv {
  // The tests fill these by position, and the stop comes before the start: {2, 3, 1, 200, 100} is
  // two sweeps of three points from F-number 100 towards 200.
  int grt = 1, tel = 0, multiplier = 1, swstop = 200, swstart = 100;
  std::vector<std::vector<int>> columns;  // columns[c][p]

  // Lays out 12 header bytes and then 1000 points of 7 levels each, 7012 in all. Nothing is
  // bounds-checked, so columns may hold at most 7 sweeps of 1000 points.
  std::string bytes() const {
    std::string b(7012, '\0');
    // Low byte first, in two's complement, so -1 becomes FF FF and the tests can write negative
    // counts.
    auto put16 = [&](int at, int v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    // 6656 is 0x1A00, stored as 00 1A; swapped_magic exchanges just these two bytes.
    put16(0, 6656);
    put16(2, grt);
    put16(4, tel);
    put16(6, multiplier);
    put16(8, swstop);
    put16(10, swstart);
    // Levels are grouped by point, not by sweep: the first sweep's third level goes to 12 + 7 * 2
    // + 0 = 26.
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (std::size_t p = 0; p < columns[c].size(); ++p)
        b[12 + 7 * p + c] = static_cast<char>(columns[c][p]);
    return b;
  }
};

class MeasurementText : public ::testing::Test {
 protected:
  MeasurementText() {
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/sonovia-export-XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~MeasurementText() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed on. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  struct Out {
    int status;
    std::string text, error;
  };
  Out run(const Snv& snv, Format format, int sweep = 1, const std::string& cal = "") const {
    report::ExportRequest r;
    r.format = format;
    r.file = write("m.snv", snv.bytes());
    r.sweep = sweep;
    if (!cal.empty()) r.mic_cal = write("cal.txt", cal);
    Out out{};
    out.status = report::run_export(r, &out.text, &out.error);
    return out;
  }

 private:
  std::string dir_;
};

std::vector<std::vector<std::string>> rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream fields(line);
    while (std::getline(fields, cell, separator)) cells.push_back(cell);
    // getline yields nothing after a final separator, so the empty last cell is added here.
    // Without it "76.62,77.02,128,,0," would give five cells instead of six.
    if (!line.empty() && line.back() == separator) cells.emplace_back();
    out.push_back(cells);
  }
  return out;
}

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Two sweeps of three points: full scale, the zero, half scale, one step
// above the zero, and 0 (below the zero).
const Snv kSmall{2, 3, 1, 200, 100, {{255, 128, 191}, {129, 0, 255}}};

TEST_F(MeasurementText, SmallFileAsCsvAndFrd) {
  const Out csv = run(kSmall, Format::Csv);
  ASSERT_EQ(csv.status, 0) << csv.error;
  // Decibels are relative to 127 steps above the zero at 128: 191 is 63 steps, 20 * log10(63 /
  // 127) = -6.09, and 129 is one step, -42.08. Levels at or below 128 have no logarithm, so their
  // dB cell stays empty.
  EXPECT_EQ(csv.text,
            "frequency_hz,graph_hz,sweep1,sweep1_db,sweep2,sweep2_db\n"
            "75.86,76.26,255,0.00,129,-42.08\n"
            "76.62,77.02,128,,0,\n"
            "77.38,77.78,191,-6.09,255,0.00\n");

  const Out first = run(kSmall, Format::Frd);
  ASSERT_EQ(first.status, 0) << first.error;
  // FRD has no way to leave a level blank, so the point at 76.62 Hz is dropped from both sweeps.
  // The last column is the phase, always 0 here.
  EXPECT_EQ(first.text, "75.86 0.00 0\n77.38 -6.09 0\n");
  const Out second = run(kSmall, Format::Frd, 2);
  ASSERT_EQ(second.status, 0) << second.error;
  EXPECT_EQ(second.text, "75.86 -42.08 0\n77.38 0.00 0\n");
}

// Point i is F-number swstart + i, or swstart - i going down. The CSV gives
// the frequency the chip sounded for it (its operators at four times the
// F-number's frequency at the chip's 49716 Hz, in the block of the file's
// multiplier), then the graph's label for it, hertz() at that multiplier.
TEST_F(MeasurementText, FrequenciesAreTheSoundingAndTheGraphs) {
  struct Case {
    int swstart, swstop, multiplier;
    float oc;
    int block;
  } cases[] = {
      {300, 700, 1, 1.0f, 2}, {700, 300, 1, 1.0f, 2},   {120, 980, 0, 0.5f, 1},
      {980, 120, 0, 0.5f, 1}, {24, 1023, 32, 32.0f, 7}, {1023, 24, 32, 32.0f, 7},
  };
  const float saved = app::oc;
  for (const auto& c : cases) {
    // A pass from the start to the stop, and at most 999 points.
    const int points = std::min(std::abs(c.swstop - c.swstart) + 1, 999);
    Snv snv{1, points, c.multiplier, c.swstop, c.swstart, {std::vector<int>(1000, 200)}};
    const Out csv = run(snv, Format::Csv);
    ASSERT_EQ(csv.status, 0) << csv.error;
    const auto r = rows(csv.text, ',');
    ASSERT_EQ(r.size(), static_cast<std::size_t>(points) + 1);
    app::oc = c.oc;
    const int step = c.swstart < c.swstop ? 1 : -1;
    for (int i : {0, 1, points / 2, points - 1}) {
      SCOPED_TRACE(std::to_string(c.swstart) + " to " + std::to_string(c.swstop) + " x" +
                   std::to_string(c.oc) + ", point " + std::to_string(i));
      const int n = c.swstart + step * i;
      EXPECT_EQ(r[i + 1][0], fixed2(n * 49716.0 / (1 << (20 - c.block)) * 4));
      EXPECT_EQ(r[i + 1][1], fixed2(app::hertz(static_cast<float>(n))));
    }
  }
  app::oc = saved;
}

TEST_F(MeasurementText, TheColumnsAndPointsInUse) {
  struct Case {
    int grt, tel;
    const char* header;
    std::size_t lines;
  } cases[] = {
      {0, 2, "frequency_hz,graph_hz,sweep1,sweep1_db", 3},
      {1, 1, "frequency_hz,graph_hz,sweep1,sweep1_db", 2},
      {7, 801,
       "frequency_hz,graph_hz,sweep1,sweep1_db,sweep2,sweep2_db,sweep3,sweep3_db,sweep4,"
       "sweep4_db,sweep5,sweep5_db,sweep6,sweep6_db,sweep7,sweep7_db",
       802},
  };
  for (const auto& c : cases) {
    Snv snv{c.grt, c.tel, 1, 900, 100, {}};
    for (int k = 0; k < 7; ++k) snv.columns.push_back(std::vector<int>(1000, 130 + k));
    const Out csv = run(snv, Format::Csv);
    ASSERT_EQ(csv.status, 0) << csv.error;
    const auto r = rows(csv.text, ',');
    ASSERT_EQ(r.size(), c.lines) << c.grt << " " << c.tel;
    std::string header;
    for (const auto& cell : r[0]) header += (header.empty() ? "" : ",") + cell;
    EXPECT_EQ(header, c.header);
    // The last point is there, each sweep's level from its own column.
    const auto& last = r.back();
    ASSERT_EQ(last.size(), r[0].size());
    for (std::size_t s = 2; s < last.size(); s += 2)
      EXPECT_EQ(last[s], std::to_string(130 + (s - 2) / 2));
    const Out frd = run(snv, Format::Frd, c.grt == 0 ? 1 : c.grt);
    ASSERT_EQ(frd.status, 0) << frd.error;
    EXPECT_EQ(rows(frd.text, ' ').size(), static_cast<std::size_t>(c.tel));
  }
}

TEST_F(MeasurementText, ASweepTheFileDoesNotHoldIsRefused) {
  // Each pair asks for a sweep just past the count. {0, 2} fits the rule that 0 counts as one
  // sweep, and {6, 7} names a column the layout has room for but the file does not use.
  struct Case {
    int grt, sweep;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}, {6, 7}};
  for (const auto& c : cases) {
    Snv snv{c.grt, 3, 1, 200, 100, {}};
    const Out frd = run(snv, Format::Frd, c.sweep);
    EXPECT_EQ(frd.status, 1) << c.grt << " " << c.sweep;
    EXPECT_EQ(frd.text, "");
    EXPECT_NE(frd.error.find("no sweep " + std::to_string(c.sweep)), std::string::npos)
        << frd.error;
  }
}

std::string swapped_magic(std::string b) {
  std::swap(b[0], b[1]);
  return b;
}

TEST_F(MeasurementText, FilesLoadWouldRefuse) {
  Snv good{2, 3, 1, 200, 100, {}};
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"a byte short", good.bytes().substr(0, 7011), "7012 bytes"},
      {"a byte long", good.bytes() + '\0', "7012 bytes"},
      {"empty", "", "7012 bytes"},
      {"magic swapped", swapped_magic(good.bytes()), "mark"},
      {"8 sweeps", Snv{8, 3, 1, 200, 100, {}}.bytes(), "sweep count"},
      {"-1 sweeps", Snv{-1, 3, 1, 200, 100, {}}.bytes(), "sweep count"},
      {"1001 points", Snv{1, 1001, 1, 200, 100, {}}.bytes(), "point count"},
      {"1000 points", Snv{1, 1000, 1, 1023, 0, {}}.bytes(), "point count"},
      {"no points", Snv{1, 0, 1, 200, 100, {}}.bytes(), "point count"},
      {"-1 points", Snv{1, -1, 1, 200, 100, {}}.bytes(), "point count"},
      {"points past the stop", Snv{1, 102, 1, 200, 100, {}}.bytes(), "sweep limits hold"},
      {"multiplier 3", Snv{1, 3, 3, 200, 100, {}}.bytes(), "no multiplier"},
      {"multiplier -32768", Snv{1, 3, -32768, 200, 100, {}}.bytes(), "no multiplier"},
      {"stop 1024", Snv{1, 3, 1, 1024, 100, {}}.bytes(), "sweep limit"},
      {"limits -32768 to 32767", Snv{1, 3, 1, 32767, -32768, {}}.bytes(), "sweep limit"},
  };
  for (const auto& c : cases) {
    report::ExportRequest r;
    r.file = write("bad.snv", c.bytes);
    std::string text, error;
    EXPECT_EQ(report::run_export(r, &text, &error), 1) << c.what;
    EXPECT_EQ(text, "") << c.what;
    EXPECT_EQ(error.find(r.file), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

// The response of a microphone that reads 1 dB high at 100 Hz and below and
// 2 dB low at 1000 Hz and above, straight on a log axis between.
const char kCal[] = "100 1.0\n1000 -2.0\n";

// Computes the expected response independently of the parser and the interpolation: it falls 3 dB
// over the decade, so 316 Hz, halfway on the log axis, gives -0.5.
double cal_expected(double hz) {
  if (hz <= 100) return 1.0;
  if (hz >= 1000) return -2.0;
  return 1.0 - 3.0 * std::log10(hz / 100.0);
}

TEST_F(MeasurementText, TheMicrophonesResponseIsSubtracted) {
  // F-numbers 1 to 999 at x4: 3 Hz to 3047 Hz, a point every 3 Hz.
  Snv snv{2, 999, 4, 999, 1, {std::vector<int>(1000, 255), std::vector<int>(1000, 191)}};
  const Out frd = run(snv, Format::Frd, 1, kCal);
  ASSERT_EQ(frd.status, 0) << frd.error;
  const auto lines = rows(frd.text, ' ');
  ASSERT_EQ(lines.size(), 999u);
  int below = 0, between = 0, above = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double hz = report::point_sounding_hertz(base::Measurement{2, 999, 4.0f, 999, 1, {}},
                                                   static_cast<int>(i));
    ASSERT_EQ(lines[i][0], fixed2(hz));
    EXPECT_NEAR(std::stod(lines[i][1]), -cal_expected(hz), 0.0051) << hz << " Hz";
    EXPECT_EQ(lines[i][2], "0");
    (hz < 100 ? below : hz > 1000 ? above : between)++;
  }
  EXPECT_GT(below, 10);
  EXPECT_GT(between, 100);
  EXPECT_GT(above, 10);

  // The CSV's dB too; its levels stay as measured. Point 0 sounds 3.03 Hz,
  // which the graph gives as 3.05.
  const Out csv = run(snv, Format::Csv, 1, kCal);
  ASSERT_EQ(csv.status, 0) << csv.error;
  const auto r = rows(csv.text, ',');
  ASSERT_EQ(r.size(), 1000u);
  EXPECT_EQ(r[1], (std::vector<std::string>{"3.03", "3.05", "255", "-1.00", "191", "-7.09"}));
  EXPECT_EQ(r[999][3], "2.00");
  EXPECT_EQ(r[999][5], fixed2(report::level_db(191) + 2.0));
}

TEST(MicCal, Interpolation) {
  report::MicCal cal;
  std::string error;
  ASSERT_TRUE(report::parse_mic_cal("20 -3\n200 0\n2000 0\n20000 6\n", &cal, &error)) << error;
  struct Case {
    double hz, db;
  } cases[] = {
      {0, -3},  {-5, -3},  {10, -3},        {20, -3},   {63.2455532, -1.5}, {200, 0},
      {632, 0}, {2000, 0}, {6324.55532, 3}, {20000, 6}, {1e6, 6},           {NAN, -3},
  };
  for (const auto& c : cases) EXPECT_NEAR(report::mic_cal_db(cal, c.hz), c.db, 1e-6) << c.hz;

  // One point: flat everywhere.
  ASSERT_TRUE(report::parse_mic_cal("1000 -0.7\n", &cal, &error)) << error;
  for (double hz : {1.0, 1000.0, 1e5}) EXPECT_DOUBLE_EQ(report::mic_cal_db(cal, hz), -0.7);
}

TEST(MicCal, FileFormat) {
  struct Case {
    const char* text;
    std::vector<double> hz, db;
  } good[] = {
      {"10\t1\n20 2\n30,3\n40 , 4\n50\t,\t5\n", {10, 20, 30, 40, 50}, {1, 2, 3, 4, 5}},
      {"*1000Hz -38.6\n20 0.5\n", {20}, {0.5}},
      {"1000Hz -38.6\n20 0.5\n", {20}, {0.5}},
      {"\"Sens Factor =-1.2dB, SERNO: 700\"\r\n* Freq(Hz) SPL(dB)\r\n\r\n  \r\n20 +0.5\r\n",
       {20},
       {0.5}},
      {"\xEF\xBB\xBF"
       "20 -1.5 12.3\n2e4 .25 -4\n",
       {20, 20000},
       {-1.5, 0.25}},
      {"20 1\n\n* a note between\n40 2", {20, 40}, {1, 2}},
      // The sensitivity lines measurement microphones ship with.
      {"Sens Factor =-1.378dB, SERNO: 7023270\r\n20.00\t-2.10\r\n1000\t0.00\r\n",
       {20, 1000},
       {-2.1, 0}},
      {"\"Sens Factor =-1.378dB, AGain =18dB, SERNO: 7023270\"\n20 -2.1\n", {20}, {-2.1}},
      {"Sensitivity -38.2 dBV\n20 1\n", {20}, {1}},
      {"* Dayton\n  SENSITIVITY: -41.25dBV\n20 1\n", {20}, {1}},
      {"sens: -38.2 dB re 1V/Pa\n20 1\n", {20}, {1}},
      {"* a note, with commas,, and 1,5\n20 1\n", {20}, {1}},
  };
  for (const auto& c : good) {
    report::MicCal cal;
    std::string error;
    ASSERT_TRUE(report::parse_mic_cal(c.text, &cal, &error)) << c.text << ": " << error;
    EXPECT_EQ(cal.hz, c.hz) << c.text;
    EXPECT_EQ(cal.db, c.db) << c.text;
  }

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"20 1\n30 x\n", "line 2:"},
      {"20 1\n* note\n30\n", "line 3:"},
      {"20 1 0 9\n", "line 1:"},
      {"20,,1\n", "line 1:"},
      {",20 1\n", "line 1:"},
      {"20 1,\n", "line 1:"},
      {"20 1\n30 2\n30 3\n", "line 3:"},
      {"20 1\n40 2\n30 3\n", "line 3:"},
      {"0 1\n", "line 1:"},
      {"-20 1\n", "line 1:"},
      {"inf 1\n", "line 1:"},
      {"20 nan\n", "line 1:"},
      {"20 1e400\n", "line 1:"},
      {"20 250\n", "line 1:"},
      {"20 +-1\n", "line 1:"},
      {"20Hz 1\n30Hz 2\n", "line 2:"},
      {"20 1\n1000Hz -38.6\n", "line 2:"},
      {"20 1dB\n", "line 1:"},
      {"Sens 20\n20 1\n", "line 1:"},
      {"Sensor -38 dB\n20 1\n", "line 1:"},
      {"20 1\nSensitivity -38.2 dBV\n", "line 2:"},
      {"Sensitivity -38.2 dBV\nSens Factor =-1.378dB\n20 1\n", "line 2:"},
      {"", "no frequency"},
      {"* only notes\n\"and quotes\"\n", "no frequency"},
  };
  for (const auto& c : bad) {
    report::MicCal cal{{1}, {2}};
    std::string error;
    EXPECT_FALSE(report::parse_mic_cal(c.text, &cal, &error)) << c.text;
    EXPECT_EQ(error.find(c.error), 0u) << c.text << ": " << error;
    EXPECT_EQ(cal.hz, std::vector<double>{1}) << c.text;
  }
}

// A comma is a separator ("20,1.5", "20 , 1.5") and a decimal comma in
// other hands: where the line cannot mean a separator by it (its other
// fields stand apart by blanks, or it ends three comma-separated whole
// numbers), the line is refused, saying what to write.
TEST(MicCal, ADecimalCommaIsRefusedByItsLine) {
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"20 1,5\n", "line 1: a decimal comma (write 1.5)"},
      {"* cal\n20 1\n30 1,5\n", "line 3: a decimal comma (write 1.5)"},
      {"20,5 1\n", "line 1: a decimal comma (write 20.5)"},
      {"20\t-1,25\t0\n", "line 1: a decimal comma (write -1.25)"},
      {"20 +1,5 0\n", "line 1: a decimal comma (write +1.5)"},
      {"20, 1,5\n", "line 1: a decimal comma (write 1.5)"},
      {"20,1, 5\n", "line 1: a decimal comma (write 20.1)"},
      {"1000Hz -38,6\n20 1\n", "line 1: a decimal comma (write -38.6)"},
      {"20,1,5\n",
       "line 1: a decimal comma or a phase (write 1.5, or the level as 1.0 before a phase)"},
      {"20 1\n30,-2,25\n",
       "line 2: a decimal comma or a phase (write -2.25, or the level as -2.0 before a phase)"},
      // A decimal point in a note tells nothing of the points.
      {"* 1.5 dB at most\n20,1,5\n",
       "line 2: a decimal comma or a phase (write 1.5, or the level as 1.0 before a phase)"},
      // Where the file writes decimal points, a comma between blanks'
      // fields is still a decimal comma.
      {"20 1.5\n30 1,5\n", "line 2: a decimal comma (write 1.5)"},
  };
  for (const auto& c : bad) {
    report::MicCal cal{{1}, {2}};
    std::string error;
    EXPECT_FALSE(report::parse_mic_cal(c.text, &cal, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(cal.hz, std::vector<double>{1}) << c.text;
  }

  // A comma the line's other numbers or blanks show to be a separator.
  struct Good {
    const char* text;
    double db;
  } good[] = {
      {"20,1.5\n", 1.5},   {"20,1\n", 1},    {"20, 1.5\n", 1.5}, {"20 , 1 , 5\n", 1},
      {"20,1.5,0\n", 1.5}, {"20,1,-5\n", 1}, {"20.0,1,5\n", 1},  {"20,1.0,5\n", 1},
      {"20 1.5,0\n", 1.5}, {"20 1 ,5\n", 1}, {"2e1,1,5\n", 1},   {"20\t,\t1,5.5\n", 1},
  };
  for (const auto& c : good) {
    report::MicCal cal;
    std::string error;
    ASSERT_TRUE(report::parse_mic_cal(c.text, &cal, &error)) << c.text << ": " << error;
    EXPECT_EQ(cal.hz, std::vector<double>{20}) << c.text;
    EXPECT_EQ(cal.db, std::vector<double>{c.db}) << c.text;
  }

  // The file decides: where its other lines write decimal points, three
  // whole numbers apart by commas are a frequency, a level and a phase.
  struct File {
    const char* text;
    std::vector<double> hz, db;
  } files[] = {
      {"20.0,-1.5,0.0\n1000,0,0\n20000,-3.0,0.0\n", {20, 1000, 20000}, {-1.5, 0, -3}},
      {"20,1,5\n30 1.5\n", {20, 30}, {1, 1.5}},
      {"1000Hz -38.6\n20,1,5\n", {20}, {1}},
  };
  for (const auto& c : files) {
    report::MicCal cal;
    std::string error;
    ASSERT_TRUE(report::parse_mic_cal(c.text, &cal, &error)) << c.text << ": " << error;
    EXPECT_EQ(cal.hz, c.hz) << c.text;
    EXPECT_EQ(cal.db, c.db) << c.text;
  }
}

// The measurement itself is valid, so the refusal can only come from the calibration. The message
// names cal.txt, and the text stays empty instead of holding uncorrected levels.
TEST_F(MeasurementText, AMalformedCalibrationFileIsRefusedByItsLine) {
  const Out frd = run(kSmall, Format::Frd, 1, "* cal\n100 1\nabc\n");
  EXPECT_EQ(frd.status, 1);
  EXPECT_EQ(frd.text, "");
  EXPECT_NE(frd.error.find("cal.txt: line 3:"), std::string::npos) << frd.error;
}

}  // namespace
