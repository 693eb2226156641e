/*
 * Builds one of three inputs from the configuration: the loopback through the parsed chain, the
 * host's capture device, or a WAV file for any other name. The result owns the input through adc,
 * while loopback and host are plain pointers to that same object, null unless it is of that kind.
 */
#include "pc/digitizer/digitizer_input.h"

#include <string>

#include "pc/digitizer/host_input.h"
#include "pc/digitizer/wav_input.h"
#include "pc/machine/machine.h"

namespace pc {

DigitizerInput make_digitizer_input(const MachineConfig& config, Clock& clock, host::Host& host,
                                    LineOut* line_out) {
  DigitizerInput result;
  // The chain is checked whatever the input, so a mistake shows at once.
  std::string error;
  std::optional<DutChain> chain = DutChain::parse(config.dut, error);
  if (!chain) throw ConfigError("--dut " + config.dut + ": " + error);
  if (config.input == "loopback") {
    auto loopback = std::make_unique<LoopbackInput>(std::move(*chain));
    result.loopback = loopback.get();
    result.adc = std::move(loopback);
  } else if (config.input == "host") {
    std::string why;
    // Only a real-time host is asked to open a device, so the reason in `why` matters only to the
    // second failure below.
    std::unique_ptr<host::SoundInput> capture =
        host.real_time() ? host.open_sound_input(config.input_device, &why) : nullptr;
    // A virtual machine can never have one: that is a mistake in the options.
    if (!capture && !host.real_time())
      throw ConfigError("--input host: there is no sound input device");
    if (!capture) {
      const std::string named =
          config.input_device.empty() ? "" : " \"" + config.input_device + "\"";
      throw InputDeviceError("--input host: no sound input" + named + " (" + why + ")");
    }
    HostInputLinks links;
    // Without a line out these links stay empty. The callbacks hold a plain pointer to the line
    // out and a reference to the host, so both must outlive the input.
    if (line_out) {
      links.last_change = [line_out] { return line_out->last_change(); };
      links.speaker = [line_out](bool on) {
        if (on) {
          line_out->sound(HostInput::kBurstHz);
        } else {
          line_out->nosound();
        }
      };
    }
    links.lost = [&host] { host.sound_device_lost("sound input"); };
    auto input =
        std::make_unique<HostInput>(std::move(capture), clock, config.input_gain_db, links);
    result.host = input.get();
    result.adc = std::move(input);
  } else {
    WavSound sound;
    // load_wav answers with an empty string on success.
    if (error = load_wav(config.input, sound); !error.empty())
      throw ConfigError("--input " + config.input + ": " + error);
    result.adc = std::make_unique<WavInput>(std::move(sound));
  }
  return result;
}

}  // namespace pc
