// Chooses the digitizer's input from the command line (--input, --dut).
#pragma once

#include <memory>
#include <stdexcept>

#include "host/host.h"
#include "pc/digitizer/adc_input.h"
#include "pc/digitizer/host_input.h"
#include "pc/digitizer/loopback_input.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine_config.h"
#include "pc/sound/line_out.h"

namespace pc {

struct DigitizerInput {
  std::unique_ptr<AdcInput> adc;
  LoopbackInput* loopback = nullptr;  // the same input when it is the loopback
  HostInput* host = nullptr;          // the same input when it is the host's
};

// The host's sound input of --input host cannot be opened (no such device,
// no capture, no server): the run cannot measure what the user asked for.
class InputDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ConfigError naming the option and the reason when the input cannot
// be had: a bad chain, an unreadable WAV file, the host input of a machine
// without a real-time host; InputDeviceError when a real-time host's sound
// input cannot be opened. The host input measures its loop's delay through
// `line_out` (its speaker and its changes), when given.
DigitizerInput make_digitizer_input(const MachineConfig& config, Clock& clock, host::Host& host,
                                    LineOut* line_out = nullptr);

}  // namespace pc
