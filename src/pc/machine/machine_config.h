// Everything the command line decides about the machine.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

struct MachineConfig {
  bool headless = false;
  std::string script;              // path, "-" for standard input; empty: none
  std::string dut = "flat";        // device under test of the loopback
  std::string input = "loopback";  // loopback, host, or a WAV file
  std::string output = "host";     // host or none
  // Host sound devices by name; empty: the system's default device.
  std::string output_device, input_device;
  double input_gain_db = 0;  // on what the host input hears, over the loopback's scale
  bool fm = true;
  std::string record;  // WAV file of the line out; empty: none
  bool mouse = true;
  std::size_t heap_bytes = 8u << 20;
  int scale = 0;  // 0: the largest whole factor that fits the display
  bool fullscreen = false;
  std::string lpt[2];  // printer destinations; empty: numbered page images
  std::string trace_ports;
  bool signals = false;  // take SIGINT and SIGTERM (the program's own machine)
};

}  // namespace pc
