#include "pc/digitizer/digitizer_input.h"

#include <cstdio>
#include <string>

#include "host/sdl_capture.h"
#include "pc/digitizer/host_input.h"
#include "pc/digitizer/wav_input.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

// The host's own capture when it has one, else one of our own on SDL: the
// named device, or the default one. `error` says why there is none.
std::unique_ptr<host::SoundInput> capture_for(host::Host& host, const std::string& device,
                                              std::string& error) {
  class Borrowed final : public host::SoundInput {
   public:
    explicit Borrowed(host::SoundInput& in) : in_(in) {}
    std::size_t take(std::int16_t* s, std::size_t n) override { return in_.take(s, n); }
    bool wait() override { return in_.wait(); }

   private:
    host::SoundInput& in_;
  };
  if (host::SoundInput* own = host.sound_input()) return std::make_unique<Borrowed>(*own);
  if (!host.real_time()) return nullptr;
  return host::open_sdl_capture(device, &error);
}

}  // namespace

DigitizerInput make_digitizer_input(const MachineConfig& config, Clock& clock, host::Host& host) {
  DigitizerInput result;
  // The chain is checked whatever the input, so a mistake shows at once.
  std::string error;
  std::optional<DutChain> chain = DutChain::parse(config.dut, error);
  if (!chain) throw ConfigError("--dut " + config.dut + ": " + error);
  std::unique_ptr<host::SoundInput> capture;
  if (config.input == "host") {
    std::string why;
    capture = capture_for(host, config.input_device, why);
    // A virtual machine can never have one: that is a mistake in the options.
    if (!capture && !host.real_time())
      throw ConfigError("--input host: there is no sound input device");
    // A real one that cannot be opened is the host's state, not a mistake:
    // the program goes on measuring the loopback, and says so.
    if (!capture) {
      const std::string named =
          config.input_device.empty() ? "" : " \"" + config.input_device + "\"";
      std::fprintf(stderr, "sonovia: no sound input%s (%s): the digitizer reads the loopback\n",
                   named.c_str(), why.c_str());
    }
  }
  if (config.input == "loopback" || (config.input == "host" && !capture)) {
    auto loopback = std::make_unique<LoopbackInput>(std::move(*chain));
    result.loopback = loopback.get();
    result.adc = std::move(loopback);
  } else if (capture) {
    result.adc = std::make_unique<HostInput>(std::move(capture), clock);
  } else {
    WavSound sound;
    if (error = load_wav(config.input, sound); !error.empty())
      throw ConfigError("--input " + config.input + ": " + error);
    result.adc = std::make_unique<WavInput>(std::move(sound));
  }
  return result;
}

}  // namespace pc
