// The command line's part of the machine: its options, what they set in
// the machine's configuration, and the program's own arguments. The
// options of the other parts (the report's exports, plots and checks) are
// read in the same pass by their owners (src/main.cpp puts them together).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "pc/machine/machine_config.h"

namespace pc {

struct CommandLine {
  enum class Action { Run, Help, Version, Error, ListDevices };
  Action action = Action::Run;
  std::string error;  // for Action::Error
  MachineConfig config;
  std::vector<std::string> args;  // the program's own arguments ("1", "2")
  bool list_devices = false;      // --list-devices given
  // The first option given that only a run of the program uses, for the
  // refusal of one in a run without the machine; empty for none.
  std::string run_option;
  unsigned given = 0;  // the machine's options given, a bit for each row's id
};

// The machine's options and --list-devices; the program's --help and
// --version, listed last in the usage.
std::span<const base::Option> machine_options();
std::span<const base::Option> program_options();

// One of the options above with its value into `cl`: empty, or why the
// value is refused.
std::string take_option(CommandLine& cl, const base::Option& option, const std::string& value);
// What base::parse_options found beyond the options themselves into `cl`:
// its words, its refusal or the option it ended at (--help, --version).
// False when the parse leaves nothing more to check.
bool take_parsed(CommandLine& cl, const base::OptionsParsed& parsed);

// Empty, or why the machine's options, all read, are refused. First their
// values (--input's, --input host headless); then the words of a run of
// `other_run`, the option of a run without the machine (an export, taking
// `takes`; --list-devices is the machine part's own); last an option that
// would go unused in the run (a device, the window's options headless).
std::string refused_values(const CommandLine& cl);
std::string unused_words(const CommandLine& cl, std::string_view other_run = {},
                         std::string_view takes = {});
std::string unused_options(const CommandLine& cl);

// A command line of the machine's options alone (the others unknown), read
// and checked as above.
CommandLine parse_command_line(const std::vector<std::string>& argv);

// A file the run reads or writes, by what names it: an option, or a script's
// line ("s.txt: line 3: shot").
struct NamedFile {
  std::string name, path;
};
// Empty, or why the run's outputs (--record, --trace-ports, the printer
// files of --lpt1 and --lpt2, and what the script's lines write, `written`)
// would write over one of its inputs (the --input WAV, the --script file)
// or over each other: names that lead to one file, however they are
// written. The two printers may share one, and so may the script's lines.
std::string clashing_files(const MachineConfig& config, const std::vector<NamedFile>& written = {});

// The usage's first line, and the whole of it: the machine's options, then
// those of `others` (the report's), then --help and --version.
std::string usage_line();
std::string usage_text(std::span<const base::Option> others = {});

// The man page synopsis's forms of a run of the program.
void add_synopsis(base::Synopsis& synopsis);

}  // namespace pc
