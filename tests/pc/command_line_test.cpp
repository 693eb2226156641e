// The command line: machine options and the program's own arguments.
#include <gtest/gtest.h>

#include "base/readable_file.h"
#include "base/script.h"
#include "pc/digitizer/wav_reader.h"
#include "pc/machine/command_line.h"
#include "report/mic_cal.h"

namespace {

pc::CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sonovia");
  return pc::parse_command_line(args);
}

TEST(CommandLine, OptionsSetTheMachineAndTheRestGoesToTheProgram) {
  auto cl = parse({"2", "--headless", "--script", "s.txt", "--dut", "lowpass:5000", "--no-fm",
                   "--no-mouse", "--heap", "100000", "--record", "r.wav", "--lpt2", "lp:q1",
                   "--trace-ports", "t.txt", "--output", "none"});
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
  EXPECT_EQ(cl.config.output, "none");
  const auto window = parse({"--scale", "3", "--fullscreen"});
  ASSERT_EQ(window.action, pc::CommandLine::Action::Run) << window.error;
  EXPECT_EQ(window.config.scale, 3);
  EXPECT_TRUE(window.config.fullscreen);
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
  EXPECT_EQ(cl.config.output_device, "") << "the system's default";
  EXPECT_EQ(cl.config.input_device, "") << "the system's default";
}

TEST(CommandLine, SoundDevicesByName) {
  using Action = pc::CommandLine::Action;
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* output_device;
    const char* input_device;
  } cases[] = {
      {{"--output-device", "USB Audio Analog Stereo"}, Action::Run, "USB Audio Analog Stereo", ""},
      {{"--input", "host", "--input-device", "Line In"}, Action::Run, "", "Line In"},
      {{"--input-device", "Line In", "--input", "host", "--output-device", "HDMI"},
       Action::Run,
       "HDMI",
       "Line In"},
      {{"--list-devices"}, Action::ListDevices, "", ""},
      {{"--list-devices", "--headless"}, Action::ListDevices, "", ""},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    ASSERT_EQ(cl.action, c.action) << c.args[0] << ": " << cl.error;
    EXPECT_EQ(cl.config.output_device, c.output_device) << c.args[0];
    EXPECT_EQ(cl.config.input_device, c.input_device) << c.args[0];
  }
}

// The gain on what the host input hears, in dB, either way.
TEST(CommandLine, InputGainTakesDecibels) {
  EXPECT_EQ(parse({"--input", "host"}).config.input_gain_db, 0.0);
  for (const auto& [text, db] :
       {std::pair{"6", 6.0}, {"-12.5", -12.5}, {"60", 60.0}, {"-60", -60.0}}) {
    const auto cl = parse({"--input", "host", "--input-gain", text});
    ASSERT_EQ(cl.action, pc::CommandLine::Action::Run) << text << ": " << cl.error;
    EXPECT_EQ(cl.config.input_gain_db, db) << text;
  }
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
      {{"--export-csv"}, "--export-csv needs a value"},
      {{"--export-frd", "m.snv", "--sweep"}, "--sweep needs a value"},
      {{"--export-frd", "m.snv", "--sweep", "0"}, "--sweep takes 1 to 7"},
      {{"--export-frd", "m.snv", "--sweep", "8"}, "--sweep takes 1 to 7"},
      {{"--export-frd", "m.snv", "--sweep", "two"}, "--sweep takes 1 to 7"},
      {{"--sweep", "2"}, "--sweep goes with --export-frd"},
      {{"--export-csv", "m.snv", "--sweep", "2"}, "--sweep goes with --export-frd"},
      {{"--mic-cal", "c.txt"}, "--mic-cal goes with"},
      {{"--export-csv", "m.snv", "--mic-cal"}, "--mic-cal needs a value"},
      {{"--export-csv", "a.snv", "--export-frd", "b.snv"}, "one export at a time"},
      {{"--output-device"}, "--output-device needs a value"},
      {{"--output-device", ""}, "--output-device needs a value"},
      {{"--headless", "--output-device", "HDMI"}, "--output-device needs the sound output"},
      {{"--output", "none", "--output-device", "HDMI"}, "--output-device needs the sound output"},
      {{"--input", "host", "--input-device"}, "--input-device needs a value"},
      {{"--input-device", "Line In"}, "--input-device goes with --input host"},
      {{"--input", "t.wav", "--input-device", "Line In"}, "--input-device goes with --input host"},
      {{"--input-gain", "6"}, "--input-gain goes with --input host"},
      {{"--input", "host", "--input-gain"}, "--input-gain needs a value"},
      {{"--input", "host", "--input-gain", "6dB"}, "--input-gain takes a gain in dB"},
      {{"--input", "host", "--input-gain", "60.5"}, "--input-gain takes a gain in dB"},
      {{"--input", "host", "--input-gain", "nan"}, "--input-gain takes a gain in dB"},
      {{"--list-devices", "--export-csv", "m.snv"}, "--list-devices and an export"},
      {{"--list-devices", "--bogus"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Error) << c.args[0];
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
  }
}

// An option given twice would have its second value replace the first: a
// check could pass against the mask given last.
TEST(CommandLine, AnOptionThatTakesAValueIsGivenOnce) {
  const std::vector<std::vector<std::string>> runs = {
      {"--export-png", "m.snv"}, {"--export-frd", "m.snv"}, {"--check", "m.snv"}, {}};
  const struct {
    const char* option;
    const char* value;
    std::size_t run;  // of `runs`, the one the option goes with
  } cases[] = {
      {"--limits", "k.txt", 2},      {"--smooth", "1/3", 0},  {"-o", "p.png", 0},
      {"--mic-cal", "c.txt", 1},     {"--sweep", "2", 1},     {"--script", "s.txt", 3},
      {"--dut", "flat", 3},          {"--input", "a.wav", 3}, {"--output", "none", 3},
      {"--record", "r.wav", 3},      {"--heap", "100000", 3}, {"--scale", "2", 3},
      {"--lpt1", "p.prn", 3},        {"--lpt2", "lp:q", 3},   {"--trace-ports", "t.txt", 3},
      {"--output-device", "HDMI", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> args = runs[c.run];
    if (c.run == 2 && std::string(c.option) != "--limits")
      args.insert(args.end(), {"--limits", "k.txt"});
    args.insert(args.end(), {c.option, c.value});
    ASSERT_NE(parse(args).action, pc::CommandLine::Action::Error) << parse(args).error;
    args.insert(args.end(), {c.option, c.value});
    const auto cl = parse(args);
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Error);
    EXPECT_EQ(cl.error, std::string(c.option) + " given twice");
  }
  for (const char* option : {"--input-device", "--input-gain"}) {
    const auto cl = parse({"--input", "host", option, "6", option, "6"});
    EXPECT_EQ(cl.error, std::string(option) + " given twice");
  }
}

// What would go unused is refused: a word the program does not read, a
// second measurement file, an option of the machine in a run without one,
// an option of the loopback or of the window in a run without them.
TEST(CommandLine, WhatWouldGoUnusedIsRefused) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--headless", "foo", "--script", "q.txt"},
       "unknown argument foo (the program's one argument is the printer port, 1 or 2)"},
      {{"2", "1"}, "1 would go unused: the program's one argument is the printer port"},
      {{"--export-png", "a.snv", "b.snv"},
       "b.snv would go unused: --export-png takes one measurement file"},
      {{"2", "--check", "a.snv", "--limits", "k.txt"},
       "2 would go unused: --check takes one measurement file"},
      {{"--list-devices", "2"}, "2 would go unused: --list-devices takes no argument"},
      {{"--export-csv", "m.snv", "--script", "s.txt"},
       "--script goes with a run of the program, not with --export-csv"},
      {{"--no-fm", "--check", "m.snv", "--limits", "k.txt"},
       "--no-fm goes with a run of the program, not with --check"},
      {{"--list-devices", "--output-device", "HDMI"},
       "--output-device goes with a run of the program, not with --list-devices"},
      {{"--export-svg", "m.snv", "--lpt1", "p.prn"},
       "--lpt1 goes with a run of the program, not with --export-svg"},
      {{"--dut", "lowpass:500", "--input", "in.wav"},
       "--dut goes with the loopback input (--input loopback)"},
      {{"--input", "host", "--dut", "flat"},
       "--dut goes with the loopback input (--input loopback)"},
      {{"--headless", "--scale", "2"}, "--scale goes with a window (not --headless)"},
      {{"--fullscreen", "--headless"}, "--fullscreen goes with a window (not --headless)"},
  };
  for (const auto& c : cases) {
    const auto cl = parse(c.args);
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Error) << c.says;
    EXPECT_EQ(cl.error, c.says);
  }
  // The program reads its one word as a decimal number, as it always has.
  for (const char* port : {"1", "2", "02", "0", "3", "-1"}) {
    const auto cl = parse({port, "--headless"});
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Run) << port << ": " << cl.error;
    EXPECT_EQ(cl.args, std::vector<std::string>{port});
  }
  EXPECT_EQ(parse({"--list-devices", "--headless"}).action, pc::CommandLine::Action::ListDevices);
}

TEST(CommandLine, ExportsNeedNoMachine) {
  using Format = pc::CommandLine::Format;
  struct Case {
    std::vector<std::string> args;
    Format format;
    const char* file;
    int sweep;
    const char* mic_cal;
  } cases[] = {
      {{"--export-csv", "m.snv"}, Format::Csv, "m.snv", 1, ""},
      {{"--export-frd", "m.snv"}, Format::Frd, "m.snv", 1, ""},
      {{"--sweep", "7", "--mic-cal", "c.txt", "--export-frd", "m.snv"},
       Format::Frd,
       "m.snv",
       7,
       "c.txt"},
      {{"--mic-cal", "c.txt", "--export-csv", "m.snv"}, Format::Csv, "m.snv", 1, "c.txt"},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    ASSERT_EQ(cl.action, pc::CommandLine::Action::Export) << c.args[0] << ": " << cl.error;
    EXPECT_EQ(cl.export_format, c.format) << c.args[0];
    EXPECT_EQ(cl.export_file, c.file);
    EXPECT_EQ(cl.sweep, c.sweep);
    EXPECT_EQ(cl.mic_cal, c.mic_cal);
  }
}

// Plots and the mask check need no machine either; their options go to
// them, and to the exports that take them.
TEST(CommandLine, PlotsAndChecks) {
  using Action = pc::CommandLine::Action;
  using Format = pc::CommandLine::Format;
  struct Case {
    std::vector<std::string> args;
    Action action;
    Format format;
    int smoothing, check_sweep;
    const char *limits, *output, *label2;
  } cases[] = {
      {{"--export-png", "m.snv"}, Action::Export, Format::Png, 0, 0, "", "", ""},
      {{"--export-svg", "m.snv", "-o", "m.svg", "--smooth", "1/48", "--limits", "k.txt", "--label",
        "2=Left = woofer"},
       Action::Export,
       Format::Svg,
       48,
       0,
       "k.txt",
       "m.svg",
       "Left = woofer"},
      {{"--smooth", "1/1", "--export-csv", "m.snv", "-o", "m.csv"},
       Action::Export,
       Format::Csv,
       1,
       0,
       "",
       "m.csv",
       ""},
      {{"--export-frd", "m.snv", "--smooth", "1/12", "--sweep", "3"},
       Action::Export,
       Format::Frd,
       12,
       0,
       "",
       "",
       ""},
      {{"--check", "m.snv", "--limits", "k.txt"},
       Action::Check,
       Format::Csv,
       0,
       0,
       "k.txt",
       "",
       ""},
      {{"--limits", "k.txt", "--sweep", "7", "--check", "m.snv", "--smooth", "1/24"},
       Action::Check,
       Format::Csv,
       24,
       7,
       "k.txt",
       "",
       ""},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    ASSERT_EQ(cl.action, c.action) << c.args[0] << ": " << cl.error;
    EXPECT_EQ(cl.export_file, "m.snv");
    if (c.action == Action::Export) {
      EXPECT_EQ(cl.export_format, c.format) << c.args[0];
    }
    EXPECT_EQ(cl.smoothing, c.smoothing) << c.args[0];
    EXPECT_EQ(cl.check_sweep, c.check_sweep) << c.args[0];
    EXPECT_EQ(cl.limits, c.limits) << c.args[0];
    EXPECT_EQ(cl.output, c.output) << c.args[0];
    EXPECT_EQ(cl.labels[1], c.label2) << c.args[0];
  }
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).action, pc::CommandLine::Action::Help);
  EXPECT_EQ(parse({"--version"}).action, pc::CommandLine::Action::Version);
  for (const char* listed : {"default flat",    "--export-csv FILE",    "--export-frd FILE",
                             "--sweep N",       "--mic-cal FILE",       "status 1",
                             "--list-devices",  "--output-device NAME", "--input-device NAME",
                             "--input-gain DB", "--export-png FILE",    "--export-svg FILE",
                             "-o FILE",         "--smooth 1/N",         "--label N=TEXT",
                             "--limits MASK",   "--check FILE",         "exports, plots and checks",
                             "the phase",       "given once",           "key F12"})
    EXPECT_NE(pc::usage_text().find(listed), std::string::npos) << listed;
}

// The help says how large a file each reader takes, as its refusal does.
TEST(CommandLine, HelpSaysTheLimitsOfTheFilesRead) {
  const std::string help = pc::usage_text();
  for (const std::string& listed :
       {"input script, at most " + base::size_text(base::kMaxScriptBytes),
        "WAV file of at most " + base::size_text(pc::kMaxWavBytes),
        "is skipped), at most " + base::size_text(report::kMaxMicCalBytes)})
    EXPECT_NE(help.find(listed), std::string::npos) << listed;
}

}  // namespace
