// The command line: machine options and the program's own arguments.
#include <gtest/gtest.h>

#include "pc/command_line.h"

namespace {

pc::CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sonovia");
  return pc::parse_command_line(args);
}

TEST(CommandLine, OptionsSetTheMachineAndTheRestGoesToTheProgram) {
  auto cl = parse({"2",        "--headless", "--script",      "s.txt",  "--dut",    "lowpass:5000",
                   "--no-fm",  "--no-mouse", "--heap",        "100000", "--record", "r.wav",
                   "--lpt2",   "lp:q1",      "--trace-ports", "t.txt",  "--scale",  "3",
                   "--output", "none"});
  ASSERT_EQ(cl.action, pc::CommandLine::Action::Run) << cl.error;
  EXPECT_EQ(cl.args, std::vector<std::string>{"2"});
  EXPECT_TRUE(cl.config.headless);
  EXPECT_EQ(cl.config.script, "s.txt");
  EXPECT_EQ(cl.config.dut, "lowpass:5000");
  EXPECT_FALSE(cl.config.fm);
  EXPECT_FALSE(cl.config.mouse);
  EXPECT_EQ(cl.config.heap_bytes, 100000u);
  EXPECT_EQ(cl.config.record, "r.wav");
  EXPECT_EQ(cl.config.lpt[1], "lp:q1");
  EXPECT_EQ(cl.config.trace_ports, "t.txt");
  EXPECT_EQ(cl.config.scale, 3);
  EXPECT_EQ(cl.config.output, "none");
}

TEST(CommandLine, Defaults) {
  auto cl = parse({});
  EXPECT_EQ(cl.action, pc::CommandLine::Action::Run);
  EXPECT_FALSE(cl.config.headless);
  EXPECT_EQ(cl.config.dut, "flat");
  EXPECT_EQ(cl.config.input, "loopback");
  EXPECT_EQ(cl.config.output, "host");
  EXPECT_EQ(cl.config.heap_bytes, 8u << 20);
  EXPECT_TRUE(cl.config.fm);
  EXPECT_TRUE(cl.config.mouse);
}

TEST(CommandLine, ErrorsNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--script"}, "--script needs a value"},
      {{"--heap", "12"}, "--heap"},
      {{"--heap", "lots"}, "--heap"},
      {{"--scale", "0"}, "--scale"},
      {{"--output", "speaker"}, "--output"},
      {{"--input", "mic"}, "--input"},
      {{"--headless", "--input", "host"}, "real-time"},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Error) << c.args[0];
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
  }
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).action, pc::CommandLine::Action::Help);
  EXPECT_EQ(parse({"--version"}).action, pc::CommandLine::Action::Version);
  EXPECT_NE(pc::usage_text().find("default flat"), std::string::npos);
}

}  // namespace
