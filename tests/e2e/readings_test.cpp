// The detector's readings in the exports, plots and checks as their user
// meets them: a short sweep through a distorting device saved by the real
// program, its CSV's THD against the cubic's closed form, a thd mask
// checked, plots of THD and phase; a stale companion told in one line, and
// what the 8-bit levels alone cannot give refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run.h"
#include "e2e/run_files.h"
#include "e2e/script_keys.h"

namespace {

using e2e::keys;

// The device: y = x + A x^3 in the converter's full scale.
constexpr double kCubic = 0.2;

// The start-up tone on, 440 to 450 Hz swept once into sweep 1 (14 points),
// saved from the graph window as cub.snv.
const std::string kSweepAndSave = e2e::kAfterTitle + keys("Enter", 300) + e2e::mark("F2") +
                                  keys("Up Up Up Up Up Up Up Up Up Up") + e2e::mark("F3") +
                                  "key Alt-M\nwait 100\nkey x\nwait 1500\n" + keys("F9", 300) +
                                  e2e::save_graph("cub") + "quit\n";

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// The CSV's rows as column name -> cell.
std::vector<std::map<std::string, std::string>> rows_of(const std::string& csv) {
  std::stringstream in(csv);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> head = split(line);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = split(line);
    EXPECT_EQ(cells.size(), head.size()) << line;
    rows.emplace_back();
    for (std::size_t i = 0; i < head.size() && i < cells.size(); ++i)
      rows.back()[head[i]] = cells[i];
  }
  return rows;
}

e2e::RunOptions in(const e2e::TempDir& dir) {
  e2e::RunOptions o;
  o.dir = dir.path();
  return o;
}

void expect_one_line(const e2e::RunResult& r, int status, const std::string& says) {
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("sonovia: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

class Readings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new e2e::TempDir;
    const auto r = e2e::run_script(*dir_, kSweepAndSave, {"--dut", "cubic:0.2"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(dir_->file("cub.json"))) << r.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static e2e::TempDir* dir_;
};
e2e::TempDir* Readings::dir_ = nullptr;

// The cubic's fundamental is a + 3 A a^3 / 4 and its third harmonic
// A a^3 / 4, a the amplitude at its input: a is found from the measured
// level, and the THD (all but the third are nil) follows.
TEST_F(Readings, TheCsvsThdIsTheCubicsThirdHarmonic) {
  const auto r = e2e::run({"--export-csv", "cub.snv"}, in(*dir_));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = rows_of(r.out);
  ASSERT_EQ(rows.size(), 14u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.at("frequency_hz"));
    ASSERT_NE(row.at("sweep1_thd_db"), "");
    const double fundamental = std::pow(10.0, std::stod(row.at("sweep1_db")) / 20);
    double a = fundamental;
    for (int k = 0; k < 50; ++k)
      a -= (a + 0.75 * kCubic * a * a * a - fundamental) / (1 + 2.25 * kCubic * a * a);
    // The start-up tone through a flat loop peaks near 100 of 128 steps.
    EXPECT_NEAR(a, 100.0 / 128, 0.05);
    const double third = 0.25 * kCubic * a * a * a;
    EXPECT_NEAR(std::stod(row.at("sweep1_thd_db")), 20 * std::log10(third / fundamental), 0.3);
    EXPECT_NEAR(std::stod(row.at("sweep1_h3_db")), 20 * std::log10(third / fundamental), 0.3);
    EXPECT_EQ(row.at("sweep1_settled"), "1");
  }
  // With --detector peak, the 8-bit columns alone.
  const auto peak = e2e::run({"--export-csv", "cub.snv", "--detector", "peak"}, in(*dir_));
  ASSERT_EQ(peak.status, 0) << peak.err;
  EXPECT_EQ(peak.out.substr(0, peak.out.find('\n')), "frequency_hz,graph_hz,sweep1,sweep1_db");
}

TEST_F(Readings, AThdMaskIsCheckedAgainstTheReadings) {
  dir_->write("loose.txt", "thd 400 -25\nthd 500 -25\n");
  dir_->write("tight.txt", "thd 400 -35\nthd 500 -35\n");
  const auto pass = e2e::run({"--check", "cub.snv", "--limits", "loose.txt"}, in(*dir_));
  EXPECT_EQ(pass.status, 0) << pass.err;
  EXPECT_EQ(pass.out.rfind("sweep 1 THD: pass, closest at ", 0), 0u) << pass.out;
  const auto fail = e2e::run({"--check", "cub.snv", "--limits", "tight.txt"}, in(*dir_));
  EXPECT_EQ(fail.status, 1) << fail.err;
  EXPECT_EQ(fail.out.rfind("sweep 1 THD: fail at ", 0), 0u) << fail.out;
  EXPECT_NE(fail.out.find("above the THD limit; 14 points outside\n"), std::string::npos)
      << fail.out;
  // The 8-bit levels have no THD to judge.
  const auto peak =
      e2e::run({"--check", "cub.snv", "--limits", "loose.txt", "--detector", "peak"}, in(*dir_));
  expect_one_line(peak, 2, "sweep 1 has no THD readings within the mask's thd lines to check");
  EXPECT_EQ(peak.out, "");
}

TEST_F(Readings, PlotsOfThdAndPhase) {
  for (const char* q : {"thd", "phase", "noise"}) {
    SCOPED_TRACE(q);
    const auto r = e2e::run({"--export-svg", "cub.snv", "--plot", q}, in(*dir_));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("class=\"sweep\""), std::string::npos);
    EXPECT_EQ(r.out.find("class=\"floor\"") != std::string::npos, std::string(q) == "thd");
  }
  const auto png = e2e::run({"--export-png", "cub.snv", "--plot", "thd", "-o", "t.png"}, in(*dir_));
  EXPECT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(e2e::file_text(dir_->file("t.png")).substr(1, 3), "PNG");
  // Without the readings a phase cannot be drawn; with --detector peak it
  // is an option that does not go.
  const auto peak =
      e2e::run({"--export-svg", "cub.snv", "--plot", "phase", "--detector", "peak"}, in(*dir_));
  EXPECT_EQ(peak.status, 2) << peak.err;
  EXPECT_EQ(peak.out, "");
  e2e::TempDir bare;
  std::filesystem::copy_file(dir_->file("cub.snv"), bare.file("cub.snv"));
  const auto none = e2e::run({"--export-svg", "cub.snv", "--plot", "phase"}, in(bare));
  expect_one_line(none, 1, "cub.snv: no phase to plot");
  EXPECT_EQ(none.out, "");
}

// A companion left from an earlier save: one line, and the 8-bit export.
TEST_F(Readings, AStaleCompanionIsOneLineAndTheEightBitValues) {
  e2e::TempDir stale;
  std::string snv = e2e::file_text(dir_->file("cub.snv"));
  snv[12] = static_cast<char>(snv[12] - 1);  // the first point's level, saved again
  stale.write("cub.snv", snv);
  std::filesystem::copy_file(dir_->file("cub.json"), stale.file("cub.json"));
  const auto r = e2e::run({"--export-csv", "cub.snv"}, in(stale));
  expect_one_line(r, 0, "cub.json");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "frequency_hz,graph_hz,sweep1,sweep1_db");
  stale.write("cub.json", "[1, 2");
  expect_one_line(e2e::run({"--export-frd", "cub.snv"}, in(stale)), 0, "cub.json");
}

}  // namespace
