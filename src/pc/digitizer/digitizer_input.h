// Chooses the digitizer's input from the command line (--input, --dut).
#pragma once

#include <memory>

#include "host/host.h"
#include "pc/digitizer/adc_input.h"
#include "pc/digitizer/loopback_input.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine_config.h"

namespace pc {

struct DigitizerInput {
  std::unique_ptr<AdcInput> adc;
  LoopbackInput* loopback = nullptr;  // the same input when it is the loopback
};

// Throws ConfigError naming the option and the reason when the input cannot
// be had: a bad chain, an unreadable WAV file, the host input of a machine
// without a real-time host. A real-time host's sound input that cannot be
// opened is one line on standard error, and the input is the loopback.
DigitizerInput make_digitizer_input(const MachineConfig& config, Clock& clock, host::Host& host);

}  // namespace pc
