// The command line: options for the machine, the rest for the program.
#pragma once

#include <string>
#include <vector>

#include "pc/machine/machine_config.h"

namespace pc {

struct CommandLine {
  enum class Action { Run, Help, Version, Error, Export, ListDevices };
  Action action = Action::Run;
  std::string error;  // for Action::Error
  // Action::Export: a measurement file written out as text, without a machine.
  enum class Format { Csv, Frd };
  Format export_format = Format::Csv;
  std::string export_file;
  int sweep = 1;        // the stored sweep of an FRD export, 1 to 7
  std::string mic_cal;  // calibration file for the export; empty for none
  MachineConfig config;
  std::vector<std::string> args;  // the program's own arguments ("1", "2")
};

CommandLine parse_command_line(const std::vector<std::string>& argv);
// Empty, or why the run's outputs (--record, --trace-ports) would write over
// one of its inputs (the --input WAV, the --script file) or over each
// other: names that lead to one file, however they are written.
std::string clashing_files(const MachineConfig& config);
std::string usage_text();

}  // namespace pc
