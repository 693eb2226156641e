// The exports as their user runs them: the real program writing a
// measurement file as CSV or FRD to standard output and exiting, before any
// window or sound device is sought, and refusing files it cannot use with
// one line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/measurement_file.h"
#include "e2e/run.h"

namespace {

// Two sweeps of three points, upward from F-number 100 at x1.
std::string small_file() {
  return e2e::two_sweeps_of_three();
}

// No display to open: an export must not need one.
e2e::RunOptions no_display(const e2e::TempDir& dir) {
  e2e::RunOptions o;
  o.dir = dir.path();
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  o.set_env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "disk"}};
  return o;
}

void expect_one_line_refusal(const e2e::RunResult& r, const std::string& says) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.find("sonovia: "), 0u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

TEST(MeasurementText, AGoodFileGoesToStandardOutput) {
  e2e::TempDir dir;
  dir.write("m.snv", small_file());
  dir.write("cal.txt", "\"Sens Factor =-1.2dB\"\n*1000Hz -38.6\n40\t1\n120,-2\n");
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"--export-csv", "m.snv"},
       "frequency_hz,graph_hz,sweep1,sweep1_db,sweep2,sweep2_db\n"
       "75.86,76.26,255,0.00,129,-42.08\n"
       "76.62,77.02,128,,0,\n"
       "77.38,77.78,191,-6.09,255,0.00\n"},
      {{"--export-frd", "m.snv"}, "75.86 0.00 0\n77.38 -6.09 0\n"},
      // 75.86 Hz, what F-number 100 sounds, is 0.583 of the way from 40 Hz
      // to 120 Hz on a log axis.
      {{"--export-frd", "m.snv", "--sweep", "2", "--mic-cal", "cal.txt"},
       "75.86 -41.33 0\n77.38 0.80 0\n"},
  };
  for (const auto& c : cases) {
    const auto r = e2e::run(c.args, no_display(dir));
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

// Calibration files as measurement microphones ship them: one whose level
// lines write decimal points but one line of whole numbers apart by commas,
// and the sensitivity lines their makers put first. Each is the same
// response: -1.5 dB at 20 Hz, 0 dB at 1 kHz.
TEST(MeasurementText, CalibrationFilesAsMicrophonesShipThem) {
  e2e::TempDir dir;
  dir.write("m.snv", small_file());
  const char* const files[] = {
      "20.0,-1.5,0.0\n1000,0,0\n20000,-3.0,0.0\n",
      "Sens Factor =-1.378dB, SERNO: 7023270\r\n20\t-1.5\r\n1000\t0\r\n20000\t-3\r\n",
      "\"Sens Factor =-1.378dB, SERNO: 7023270\"\r\n20\t-1.5\r\n1000\t0\r\n",
      "Sensitivity -38.2 dBV\n20 -1.5\n1000 0\n20000 -3\n",
      "* made for this microphone\nSENSITIVITY: -41.25dBV\n20, -1.5\n1000, 0\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    dir.write("cal.txt", text);
    const auto r = e2e::run({"--export-frd", "m.snv", "--sweep", "2", "--mic-cal", "cal.txt"},
                            no_display(dir));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 75.86 Hz lies 0.341 of the way from 20 Hz to 1 kHz on a log axis,
    // 77.38 Hz 0.346.
    EXPECT_EQ(r.out, "75.86 -41.09 0\n77.38 0.98 0\n");
  }
}

TEST(MeasurementText, AFileItCannotUseIsOneLineOnStandardError) {
  e2e::TempDir dir;
  const std::string good = small_file();
  dir.write("short.snv", good.substr(0, 7000));
  std::string magic = good;
  magic[1] = 0x1B;
  dir.write("magic.snv", magic);
  dir.write("m.snv", good);
  dir.write("cal.txt", "* cal\n20 1\n40\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--export-csv", "short.snv"}, "short.snv: not a measurement file"},
      {{"--export-frd", "magic.snv"}, "magic.snv: not a measurement file"},
      {{"--export-csv", "none.snv"}, "none.snv"},
      {{"--export-frd", "m.snv", "--sweep", "3"}, "no sweep 3"},
      {{"--export-csv", "m.snv", "--mic-cal", "cal.txt"}, "cal.txt: line 3"},
      {{"--export-frd", "m.snv", "--mic-cal", "none.txt"}, "none.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    expect_one_line_refusal(e2e::run(c.args, no_display(dir)), c.says);
  }
}

TEST(MeasurementText, AWrongOptionValueIsAnOptionError) {
  e2e::TempDir dir;
  dir.write("m.snv", small_file());
  const auto r = e2e::run({"--export-frd", "m.snv", "--sweep", "8"}, no_display(dir));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--sweep takes 1 to 7"), std::string::npos) << r.err;
}

}  // namespace
