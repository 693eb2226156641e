// The command line: machine options and the program's own arguments; the
// usage and the man page's synopsis made from the tables of the options.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "base/options.h"
#include "base/readable_file.h"
#include "base/script.h"
#include "pc/digitizer/wav_reader.h"
#include "pc/machine/command_line.h"
#include "report/report_options.h"

namespace {

// Puts a program name in front, as in argv, so the cases list only what a user types. The vector
// is taken by value, so the insert leaves the case tables unchanged.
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
  // 8u << 20 is 8388608 bytes, or 8 MB.
  EXPECT_EQ(cl.config.heap_bytes, 8u << 20);
  EXPECT_TRUE(cl.config.fm);
  EXPECT_TRUE(cl.config.mouse);
  EXPECT_EQ(cl.config.output_device, "") << "the system's default";
  EXPECT_EQ(cl.config.input_device, "") << "the system's default";
}

// A device name with spaces is one argument. In the third case --input-device comes before --input
// host, so whether the two go together can be judged only once the whole line has been read.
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
  // Without --input-gain the signal is left as it is, at 0 dB.
  EXPECT_EQ(parse({"--input", "host"}).config.input_gain_db, 0.0);
  // Both ends of the range, -60 and 60, are accepted. The negative values start with a dash and
  // must still be read as the option's value, not as another option.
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
      {{"--list-devices", "--bogus"}, "unknown option --bogus"},
      // The report's options are none of the machine's.
      {{"--export-csv", "m.snv"}, "unknown option --export-csv"},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    EXPECT_EQ(cl.action, pc::CommandLine::Action::Error) << c.args[0];
    EXPECT_NE(cl.error.find(c.says), std::string::npos) << cl.error;
  }
}

// An option given twice would have its second value replace the first.
TEST(CommandLine, AnOptionThatTakesAValueIsGivenOnce) {
  const struct {
    const char* option;
    const char* value;
  } cases[] = {{"--script", "s.txt"},      {"--dut", "flat"},          {"--input", "a.wav"},
               {"--output", "none"},       {"--record", "r.wav"},      {"--heap", "100000"},
               {"--scale", "2"},           {"--lpt1", "p.prn"},        {"--lpt2", "lp:q"},
               {"--trace-ports", "t.txt"}, {"--output-device", "HDMI"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> args = {c.option, c.value};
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
  // An option without a value may be given again.
  EXPECT_EQ(parse({"--no-fm", "--headless", "--no-fm", "--headless"}).action,
            pc::CommandLine::Action::Run);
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
      {{"--list-devices", "2"}, "2 would go unused: --list-devices takes no argument"},
      {{"--list-devices", "--output-device", "HDMI"},
       "--output-device goes with a run of the program, not with --list-devices"},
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

TEST(CommandLine, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).action, pc::CommandLine::Action::Help);
  EXPECT_EQ(parse({"-h"}).action, pc::CommandLine::Action::Help);
  EXPECT_EQ(parse({"--version"}).action, pc::CommandLine::Action::Version);
  // The parse ends at either: what comes after is not read.
  EXPECT_EQ(parse({"--help", "--bogus"}).action, pc::CommandLine::Action::Help);
  EXPECT_EQ(parse({"--bogus", "--help"}).action, pc::CommandLine::Action::Error);
  EXPECT_EQ(parse({"--version", "--heap", "1"}).action, pc::CommandLine::Action::Version);
  const std::string usage = pc::usage_text(report::report_options());
  for (const char* listed : {"default flat",    "--export-csv FILE",    "--export-frd FILE",
                             "--sweep N",       "--mic-cal FILE",       "status 1",
                             "--list-devices",  "--output-device NAME", "--input-device NAME",
                             "--input-gain DB", "--export-png FILE",    "--export-svg FILE",
                             "-o FILE",         "--smooth 1/N",         "--label N=TEXT",
                             "--limits MASK",   "--check FILE",         "exports, plots and checks",
                             "the phase",       "given once",           "key F12"})
    EXPECT_NE(usage.find(listed), std::string::npos) << listed;
}

// The help says how large a file each reader takes, as its refusal does.
TEST(CommandLine, HelpSaysTheLimitsOfTheFilesRead) {
  const std::string help = pc::usage_text();
  for (const std::string& listed :
       {"input script, at most " + base::size_text(base::kMaxScriptBytes),
        "WAV file of at most " + base::size_text(pc::kMaxWavBytes)})
    EXPECT_NE(help.find(listed), std::string::npos) << listed;
}

// The tables of every part: the machine's, the report's, the program's.
std::vector<std::span<const base::Option>> tables() {
  return {pc::machine_options(), report::report_options(), pc::program_options()};
}

std::string man_page() {
  std::ifstream in(SONOVIA_SOURCE_DIR "/docs/sonovia.1");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's section `name`, without its heading.
std::string man_section(const std::string& page, const std::string& name) {
  const std::string heading = ".SH " + name + "\n";
  const std::size_t start = page.find(heading);
  if (start == std::string::npos) return {};
  const std::size_t body = start + heading.size();
  const std::size_t end = page.find("\n.SH ", body);
  return page.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

// A name is one row's in all the tables, so that the parse finds the one
// meant; the parts' runs are their own.
TEST(OptionTables, EachNameIsOneRowsAndEachPartsRunsItsOwn) {
  std::set<std::string_view> names;
  for (std::span<const base::Option> table : tables())
    for (const base::Option& row : table) {
      EXPECT_TRUE(names.insert(row.name).second) << row.name;
      if (!row.alias.empty()) {
        EXPECT_TRUE(names.insert(row.alias).second) << row.alias;
      }
      EXPECT_EQ(row.name[0], '-') << row.name;
      // The last row shares no next one's text: only --help and --version
      // go without.
      if (&row == &table.back() && row.help.empty()) {
        EXPECT_TRUE(row.ends) << row.name;
      }
    }
  for (const base::Option& row : pc::machine_options())
    EXPECT_NE(row.run, base::OptionRun::Report) << row.name;
  for (const base::Option& row : report::report_options())
    EXPECT_EQ(row.run, base::OptionRun::Report) << row.name;
  for (const base::Option& row : pc::program_options())
    EXPECT_TRUE(row.run == base::OptionRun::Alone && row.ends) << row.name;
}

// Every option of the tables is in the usage, with its value's name, in
// the tables' order.
TEST(OptionTables, TheUsageListsEveryOptionInTheirOrder) {
  const std::string usage = pc::usage_text(report::report_options());
  std::size_t at = 0;
  for (std::span<const base::Option> table : tables())
    for (const base::Option& row : table) {
      const std::string heading =
          std::string(row.name) + (row.value.empty() ? "" : " " + std::string(row.value));
      // At the start of an entry, or after another option sharing its text.
      std::size_t found = at;
      do found = usage.find(heading, found + 1);
      while (found != std::string::npos && usage.compare(found - 2, 2, "  ") != 0 &&
             usage.compare(found - 2, 2, ", ") != 0);
      ASSERT_NE(found, std::string::npos) << heading << " after " << usage.substr(at, 40);
      at = found;
    }
}

// The man page's synopsis is the one the tables make: an option added,
// renamed or given another value's name in a table and not in the page
// fails here (the page is to be given the text that this test prints).
TEST(ManPage, TheSynopsisIsTheTables) {
  base::Synopsis synopsis;
  pc::add_synopsis(synopsis);
  report::add_synopsis(synopsis);
  EXPECT_EQ(man_section(man_page(), "SYNOPSIS"), synopsis.troff());
}

// The words of the headings of the man page's OPTIONS: the text of their
// line after the macro, without its fonts, escapes and quotes.
std::vector<std::vector<std::string>> option_headings() {
  std::istringstream section(man_section(man_page(), "OPTIONS"));
  std::vector<std::vector<std::string>> headings;
  bool next = false;
  for (std::string line; std::getline(section, line);) {
    if (line == ".TP") {
      next = true;
      continue;
    }
    if (!next) continue;
    next = false;
    std::string plain;
    for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
      if (line.compare(i, 2, "\\f") == 0) {
        i += 2;  // the font's letter
      } else if (line[i] == '\\') {
        continue;
      } else {
        plain += line[i] == '"' || line[i] == ',' ? ' ' : line[i];
      }
    }
    std::istringstream words(plain);
    headings.emplace_back();
    for (std::string w; words >> w;) headings.back().push_back(w);
  }
  return headings;
}

// Each option of the tables heads a paragraph of the man page's OPTIONS,
// with the value's name of the tables.
TEST(ManPage, DescribesEveryOptionWithItsValue) {
  const auto headings = option_headings();
  ASSERT_GT(headings.size(), 20u);
  for (std::span<const base::Option> table : tables())
    for (const base::Option& row : table) {
      bool described = false;
      for (const auto& words : headings)
        for (std::size_t i = 0; i < words.size(); ++i)
          if (words[i] == row.name)
            described |= row.value.empty() || (i + 1 < words.size() && words[i + 1] == row.value);
      EXPECT_TRUE(described) << row.name << " " << row.value;
    }
}

}  // namespace
