// The command line: options for the machine, the rest for the program.
#pragma once

#include <string>
#include <vector>

#include "pc/machine_config.h"

namespace pc {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string error;  // for Action::Error
  MachineConfig config;
  std::vector<std::string> args;  // the program's own arguments ("1", "2")
};

CommandLine parse_command_line(const std::vector<std::string>& argv);
std::string usage_text();

}  // namespace pc
