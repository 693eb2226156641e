// The command line as the program puts its parts together: the machine's
// options and the report's read in one pass, the refusals of either and of
// the two together in the order they always came in, and the usage made
// from both tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run.h"
#include "pc/machine/command_line.h"
#include "report/report_options.h"

namespace {

const std::string kTry = "usage: sonovia [1|2] [options]; try sonovia --help\n";

// What --help prints is the usage of the tables, both parts'.
TEST(CommandLineParts, TheHelpIsTheTablesUsage) {
  for (const char* help : {"--help", "-h"}) {
    const e2e::RunResult r = e2e::run({help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, pc::usage_text(report::report_options()));
  }
}

// Refused before any file is read (none of these is there): one line and
// the usage's first line, status 2.
TEST(CommandLineParts, RefusalsOfTheTwoPartsTogether) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--list-devices", "--export-csv", "m.snv"}, "--list-devices and an export are two runs"},
      {{"--export-csv", "m.snv", "--list-devices"}, "--list-devices and an export are two runs"},
      {{"--export-png", "a.snv", "b.snv"},
       "b.snv would go unused: --export-png takes one measurement file"},
      {{"2", "--check", "a.snv", "--limits", "k.txt"},
       "2 would go unused: --check takes one measurement file"},
      {{"--export-csv", "m.snv", "--script", "s.txt"},
       "--script goes with a run of the program, not with --export-csv"},
      {{"--no-fm", "--check", "m.snv", "--limits", "k.txt"},
       "--no-fm goes with a run of the program, not with --check"},
      {{"--export-svg", "m.snv", "--lpt1", "p.prn"},
       "--lpt1 goes with a run of the program, not with --export-svg"},
      // An option's own refusal comes at it, whichever part's.
      {{"--heap", "12", "--smooth", "1/5"},
       "--heap takes a size in bytes from 65536 to 1073741824"},
      {{"--smooth", "1/5", "--heap", "12"}, "--smooth takes 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48"},
      {{"--export-csv", "m.snv", "--script"}, "--script needs a value"},
      {{"--headless", "--sweep", "9"}, "--sweep takes 1 to 7"},
      // The machine's values come first, then the words, the report's
      // options and last the machine's that would go unused.
      {{"--smooth", "1/3", "--input", "mic"}, "--input takes loopback, host or a .wav file"},
      {{"--export-csv", "m.snv", "--input", "mic"}, "--input takes loopback, host or a .wav file"},
      {{"--smooth", "1/3", "foo"},
       "unknown argument foo (the program's one argument is the printer port, 1 or 2)"},
      {{"--smooth", "1/3", "--headless", "--scale", "2"},
       "--smooth goes with an export or --check"},
      {{"--sweep", "2", "--input-gain", "6"}, "--sweep goes with --export-frd or --check"},
      {{"--mic-cal", "c.txt", "--dut", "flat", "--input", "a.wav"},
       "--mic-cal goes with an export or --check"},
      // The one option that a run without the machine takes as well.
      {{"--headless", "--check", "m.snv"}, "--check needs --limits MASK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const e2e::RunResult r = e2e::run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sonovia: " + std::string(c.says) + "\n" + kTry);
  }
}

// An export with --headless is an export (the file is not there: status 1,
// one line), and --version ends the reading wherever it stands.
TEST(CommandLineParts, WhatEachPartRuns) {
  const e2e::RunResult exported = e2e::run({"--headless", "--export-csv", "none.snv"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_EQ(exported.out, "");
  EXPECT_NE(exported.err.find("none.snv"), std::string::npos) << exported.err;
  EXPECT_EQ(exported.err.find("usage:"), std::string::npos) << exported.err;
  const e2e::RunResult version = e2e::run({"--export-csv", "m.snv", "--version", "--bogus"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "sonovia 1.43\n");
}

}  // namespace
