// What the command line refuses before anything is read or written, with
// status 2: a printer file or a script's shot that would write over a file
// of the run (one line), an option given twice, a word or an option that
// would go unused (one line, under it the usage's first line and where to
// read the rest).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/run.h"
#include "e2e/run_files.h"

namespace {

const std::string kTry = "usage: sonovia [1|2] [options]; try sonovia --help\n";

// Three sweeps of 300 points from F-number 100 to 400 at x4 (305 Hz to
// 1.2 kHz), at about -6, -12 and -20 dB re full scale.
std::string three_sweeps() {
  std::string b(7012, '\0');
  const unsigned char header[] = {0x00, 0x1A, 3, 0, 44, 1, 4, 0, 0x90, 1, 100, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  for (int p = 0; p < 300; ++p) {
    b[12 + 7 * p] = static_cast<char>(191);
    b[12 + 7 * p + 1] = static_cast<char>(160);
    b[12 + 7 * p + 2] = static_cast<char>(140);
  }
  return b;
}

// Masks that every sweep of three_sweeps() passes, and fails.
const std::string kPassMask = "upper 100 10\nupper 10000 10\n";
const std::string kFailMask = "upper 100 -30\nupper 10000 -30\n";

long lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

e2e::RunResult run_in(const e2e::TempDir& dir, const std::vector<std::string>& args) {
  e2e::RunOptions o;
  o.dir = dir.path();
  return e2e::run(args, o);
}

// A run that writes its files: the WAV it reads, its script and what was
// there before stay as they were, and nothing new is made.
class RunFiles : public ::testing::Test {
 protected:
  RunFiles() {
    dir.write("in.wav", e2e::small_wav());
    dir.write("old.prn", "the old printout");
    std::filesystem::create_directory(dir.file("sub"));
  }

  // Refused with one line that begins with `says`, the files untouched.
  void expect_refused(const std::string& script, const std::vector<std::string>& extra,
                      const std::string& says) {
    dir.write("script.txt", script);
    std::vector<std::string> args{"--headless", "--script", "script.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    const e2e::RunResult r = run_in(dir, args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("sonovia: " + says), 0u) << r.err;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_EQ(e2e::file_text(dir.file("in.wav")), e2e::small_wav()) << "the input as it was";
    EXPECT_EQ(e2e::file_text(dir.file("script.txt")), script) << "the script as it was";
    EXPECT_EQ(e2e::file_text(dir.file("old.prn")), "the old printout");
    EXPECT_EQ(e2e::names_in(dir.path()),
              (std::set<std::string>{"in.wav", "old.prn", "script.txt", "sub"}))
        << "nothing written";
  }

  e2e::TempDir dir;
};

// A printout that went to the --input WAV, the script, the recording or the
// trace would replace it with its bytes: refused as --record and
// --trace-ports are, however the name is written.
TEST_F(RunFiles, APrinterFileIsNoInputAndNoOtherOutput) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--input", "in.wav", "--lpt1", "in.wav"}, "--lpt1 in.wav is the --input file"},
      {{"--input", "in.wav", "--lpt2", "sub/../in.wav"},
       "--lpt2 sub/../in.wav is the --input file"},
      {{"--lpt1", "./script.txt"}, "--lpt1 ./script.txt is the --script file"},
      {{"2", "--lpt2", "script.txt"}, "--lpt2 script.txt is the --script file"},
      {{"--record", "old.prn", "--lpt1", "old.prn"}, "--record and --lpt1 name one file (old.prn)"},
      {{"--trace-ports", "t.txt", "--lpt2", "sub/../t.txt"},
       "--trace-ports and --lpt2 name one file (sub/../t.txt)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    expect_refused("wait 100\n", c.args, c.says);
  }
  // One port prints in a run: the two may share a destination.
  dir.write("script.txt", "wait 100\n");
  const e2e::RunResult r =
      run_in(dir, {"--headless", "--script", "script.txt", "--lpt1", "p.prn", "--lpt2", "p.prn"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// A shot over a file of the run would replace it with a 640 x 480 PNG: the
// script is refused before it runs, by the line of that shot.
TEST_F(RunFiles, AShotOverAFileOfTheRunRefusesTheScriptByItsLine) {
  const struct {
    std::string shot;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"script.txt", {}, "script.txt: line 3: shot script.txt is the --script file"},
      {"sub/../in.wav",
       {"--input", "in.wav"},
       "script.txt: line 3: shot sub/../in.wav is the --input file"},
      {"r.wav", {"--record", "r.wav"}, "script.txt: line 3: shot r.wav is the --record file"},
      {"t.txt",
       {"--trace-ports", "./t.txt"},
       "script.txt: line 3: shot t.txt is the --trace-ports file"},
      {"old.prn", {"--lpt1", "old.prn"}, "script.txt: line 3: shot old.prn is the --lpt1 file"},
      {"page.png", {"--lpt2", "page.png"}, "script.txt: line 3: shot page.png is the --lpt2 file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    expect_refused("wait 100\n# the screen\nshot " + c.shot + "\nwait 10\n", c.args, c.says);
  }
  // A shot may replace one the script took before.
  dir.write("script.txt", "wait 10\nshot a.png\nwait 10\nshot a.png\n");
  const e2e::RunResult r = run_in(dir, {"--headless", "--script", "script.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("a.png")));
}

// The second of an option's values would replace the first: a check given
// a failing mask, then a passing one, would pass.
TEST(Refusals, AnOptionGivenTwiceIsRefused) {
  e2e::TempDir dir;
  dir.write("d.snv", three_sweeps());
  dir.write("fails.txt", kFailMask);
  dir.write("pass.txt", kPassMask);
  dir.write("s.txt", "wait 10\n");
  EXPECT_EQ(run_in(dir, {"--check", "d.snv", "--limits", "fails.txt"}).status, 1) << "the fixture";
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--check", "d.snv", "--limits", "fails.txt", "--limits", "pass.txt"},
       "--limits given twice"},
      {{"--export-csv", "d.snv", "--smooth", "1/3", "--smooth", "1/6"}, "--smooth given twice"},
      {{"--export-svg", "d.snv", "-o", "a.svg", "-o", "b.svg"}, "-o given twice"},
      {{"--export-csv", "d.snv", "--mic-cal", "pass.txt", "--mic-cal", "fails.txt"},
       "--mic-cal given twice"},
      {{"--headless", "--script", "s.txt", "--record", "a.wav", "--record", "b.wav"},
       "--record given twice"},
      {{"--headless", "--script", "s.txt", "--script", "s.txt"}, "--script given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const e2e::RunResult r = run_in(dir, c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sonovia: " + std::string(c.says) + "\n" + kTry);
  }
  EXPECT_EQ(e2e::names_in(dir.path()),
            (std::set<std::string>{"d.snv", "fails.txt", "pass.txt", "s.txt"}));
}

// A word or an option that the run would not use is refused: a stray word,
// a second measurement file, an option of the program in an export, a
// label for a sweep that the file does not hold (told once the file is
// read, in one line).
TEST(Refusals, WhatWouldGoUnusedIsRefused) {
  e2e::TempDir dir;
  dir.write("a.snv", three_sweeps());
  dir.write("b.snv", three_sweeps());
  dir.write("q.txt", "wait 10\nshot q.png\n");
  dir.write("kept.svg", "the old plot");
  const struct {
    std::vector<std::string> args;
    std::string says;
    bool usage;
  } cases[] = {
      {{"--headless", "foo", "--script", "q.txt"}, "unknown argument foo", true},
      {{"--headless", "1", "2", "--script", "q.txt"}, "2 would go unused", true},
      {{"--export-png", "a.snv", "b.snv", "-o", "kept.svg"},
       "b.snv would go unused: --export-png takes one measurement file",
       true},
      {{"--export-csv", "a.snv", "--script", "q.txt"},
       "--script goes with a run of the program, not with --export-csv",
       true},
      {{"--headless", "--script", "q.txt", "--dut", "lowpass:500", "--input", "in.wav"},
       "--dut goes with the loopback input",
       true},
      {{"--export-svg", "a.snv", "--label", "5=x", "-o", "kept.svg"},
       "a.snv: --label 5: no sweep 5 (it holds 3)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const e2e::RunResult r = run_in(dir, c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("sonovia: " + c.says), 0u) << r.err;
    EXPECT_EQ(lines(r.err), c.usage ? 2 : 1) << r.err;
    EXPECT_EQ(e2e::file_text(dir.file("kept.svg")), "the old plot");
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.png"))) << "the script did not run";
  }
  // A label for a sweep the file holds names it.
  const e2e::RunResult named = run_in(dir, {"--export-svg", "a.snv", "--label", "3=Tweeter"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("Tweeter"), std::string::npos);
}

// A wrong option is its line and where to read more, not the whole usage.
TEST(Refusals, AWrongOptionIsOneLineAndWhereToReadMore) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--headless", "--scale", "9"}, "--scale takes 1 to 8"},
      {{"--check", "m.snv"}, "--check needs --limits MASK"},
      {{"--export-frd"}, "--export-frd needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const e2e::RunResult r = e2e::run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sonovia: " + std::string(c.says) + "\n" + kTry);
  }
}

// A check that runs out of memory could not check: status 2, never the 1
// that says a sweep fails. Under address-space limits from the least the
// program starts in, a check of sweeps that all pass, with a calibration
// of nearly 4 MiB, passes or runs out of memory.
TEST(Refusals, ACheckOutOfMemoryCannotCheck) {
  if (e2e::kSanitized)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  e2e::TempDir dir;
  dir.write("d.snv", three_sweeps());
  dir.write("pass.txt", kPassMask);
  std::string cal;
  for (int hz = 1; cal.size() < (std::size_t(4) << 20) - 16; ++hz)
    cal += std::to_string(hz) + " 0\n";
  dir.write("cal.txt", cal);
  const std::vector<std::string> check{"--check",  "d.snv",     "--limits",
                                       "pass.txt", "--mic-cal", "cal.txt"};
  const e2e::RunResult unlimited = run_in(dir, check);
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  ASSERT_EQ(lines(unlimited.out), 3) << unlimited.out;
  const rlim_t from = e2e::smallest_start_mib();
  ASSERT_GT(from, 0u) << "the program does not start under 256 MiB";
  int out_of_memory = 0;
  for (rlim_t mib = from; mib <= from + 60; mib += 2) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    e2e::RunOptions o;
    o.dir = dir.path();
    o.limits = {{RLIMIT_AS, mib * e2e::kMiB}};
    const e2e::RunResult r = e2e::run(check, o);
    EXPECT_FALSE(r.timed_out);
    if (r.status == 0) {
      EXPECT_EQ(r.out, unlimited.out);
    } else {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.err, "sonovia: out of memory\n");
      ++out_of_memory;
    }
  }
  EXPECT_GT(out_of_memory, 0) << "no limit was low enough";
}

}  // namespace
