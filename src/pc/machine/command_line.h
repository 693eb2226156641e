// The command line: options for the machine, the rest for the program.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pc/machine/machine_config.h"

namespace pc {

struct CommandLine {
  enum class Action { Run, Help, Version, Error, Export, Check, ListDevices };
  Action action = Action::Run;
  std::string error;  // for Action::Error
  // Action::Export: a measurement file written out as text or as a plot,
  // without a machine; Action::Check: its sweeps checked against a mask.
  enum class Format { Csv, Frd, Png, Svg };
  Format export_format = Format::Csv;
  std::string export_file;            // the measurement file of an export or a check
  int sweep = 1;                      // the stored sweep of an FRD export, 1 to 7
  int check_sweep = 0;                // the one sweep --check checks; 0 for every one
  std::string mic_cal;                // calibration file for the export; empty for none
  std::string output;                 // -o: the export's file; empty for standard output
  int smoothing = 0;                  // --smooth 1/N: N; 0 for none
  std::string limits;                 // --limits: the mask file; empty for none
  std::array<std::string, 7> labels;  // --label N=TEXT: sweep N's name in a plot
  MachineConfig config;
  std::vector<std::string> args;  // the program's own arguments ("1", "2")
};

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

// The usage's first line, and the whole of it.
std::string usage_line();
std::string usage_text();

}  // namespace pc
