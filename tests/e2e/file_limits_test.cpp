// Exports written past the file size limit or under an ending signal: the
// user gets one line and a failing status, the old file stays as it was and
// nothing is left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/write_signals.h"
#include "e2e/measurement_file.h"
#include "e2e/run.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names(const e2e::TempDir& dir) {
  std::set<std::string> all;
  for (const auto& e : fs::directory_iterator(dir.path())) all.insert(e.path().filename().string());
  return all;
}

std::string text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct LimitCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class ExportSizeLimit : public ::testing::TestWithParam<LimitCase> {};

// A limit of 4 KiB takes none of these exports whole.
TEST_P(ExportSizeLimit, AnExportPastItIsOneLineAndStatusOne) {
  e2e::TempDir dir;
  dir.write("m.snv", e2e::two_sweeps_of_three());
  dir.write("out", "the old export");
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"m.snv", "-o", "out"});
  e2e::RunOptions options;
  options.dir = dir.path();
  options.limits = {{RLIMIT_FSIZE, 4096}};
  const e2e::RunResult r = e2e::run(args, options);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("out: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(text(dir.file("out")), "the old export");
  EXPECT_EQ(names(dir), (std::set<std::string>{"m.snv", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportSizeLimit,
                         ::testing::Values(LimitCase{"png", {"--export-png"}},
                                           LimitCase{"svg", {"--export-svg"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output redirected to a file meets the same limit.
TEST(StandardOutputSizeLimit, AnExportPastItIsOneLineAndStatusOne) {
  e2e::TempDir dir;
  dir.write("m.snv", e2e::two_sweeps_of_three());
  const std::string command = "cd '" + dir.path() +
                              "' && ulimit -f 8 && exec '" SONOVIA_EXE
                              "' --export-png m.snv >out.png 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = text(dir.file("err"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("standard output: File too large"), std::string::npos) << err;
}

volatile sig_atomic_t terminated = 0;
extern "C" void on_terminate(int) {
  terminated = 1;
}

// The signal that would end an export mid-write comes once the write is
// done with.
TEST(EndingSignalsHeld, AnEndingSignalWaitsForTheEndOfTheWrite) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = on_terminate;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &sa, &old), 0);
  terminated = 0;
  {
    const base::EndingSignalsHeld held;
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(terminated, 0) << "delivered during the write";
  }
  EXPECT_EQ(terminated, 1) << "lost after the write";
  sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
