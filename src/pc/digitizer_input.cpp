/*
 * Builds the digitizer input the configuration names: the line out's loopback, the host's sound
 * capture, or otherwise a WAV file at that path. A bad device chain, an absent capture or an
 * unusable file throws ConfigError, so a returned result has its adc set.
 */
#include "pc/digitizer_input.h"

#include "host/sdl_capture.h"
#include "pc/host_input.h"
#include "pc/machine.h"
#include "pc/wav_input.h"

namespace pc {

namespace {

// The host's own capture when it has one, else one of our own on SDL.
std::unique_ptr<host::SoundInput> capture_for(host::Host& host) {
  // Lets a unique_ptr hold a capture that the host keeps: destroying the wrapper leaves in_ alone,
  // and in_ must outlive it.
  class Borrowed final : public host::SoundInput {
   public:
    explicit Borrowed(host::SoundInput& in) : in_(in) {}
    std::size_t take(std::int16_t* s, std::size_t n) override { return in_.take(s, n); }
    bool wait() override { return in_.wait(); }

   private:
    host::SoundInput& in_;
  };
  if (host::SoundInput* own = host.sound_input()) return std::make_unique<Borrowed>(*own);
  // A host not running in real time gets no device opened, and the null becomes an error in the
  // caller.
  if (!host.real_time()) return nullptr;
  return host::open_sdl_capture();
}

}  // namespace

DigitizerInput make_digitizer_input(const MachineConfig& config, Clock& clock, host::Host& host) {
  DigitizerInput result;
  // The chain is checked whatever the input, so a mistake shows at once.
  std::string error;
  std::optional<DutChain> chain = DutChain::parse(config.dut, error);
  if (!chain) throw ConfigError("--dut " + config.dut + ": " + error);
  if (config.input == "loopback") {
    auto loopback = std::make_unique<LoopbackInput>(std::move(*chain));
    // Taken before the move empties the unique_ptr; valid as long as adc holds the object.
    result.loopback = loopback.get();
    result.adc = std::move(loopback);
  } else if (config.input == "host") {
    std::unique_ptr<host::SoundInput> capture = capture_for(host);
    if (!capture) throw ConfigError("--input host: there is no sound input device");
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
