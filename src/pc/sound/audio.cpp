#include "pc/sound/audio.h"

#include <stdexcept>

#include "pc/machine/machine.h"

namespace pc {

Audio::Audio(const MachineConfig& config, PortBus& bus, Clock& clock, host::SoundOutput* output)
    : clock_(clock), line_out_(clock) {
  // All set before a device may pull, which it may do at once on its own
  // thread.
  line_out_.set_fm_present(config.fm);
  if (!config.record.empty()) {
    try {
      recorder_ = std::make_unique<WavRecorder>(config.record);
    } catch (const std::runtime_error& e) {
      throw ConfigError(e.what());
    }
    line_out_.add_sink(*recorder_);
  }
  // A device playing in real time renders the line out itself as it plays,
  // where it can; else it is fed at service points.
  if (output && clock.real_time()) {
    line_out_.set_pulled(true);
    if (output->set_source(&line_out_.live_source())) {
      pulling_ = output;
    } else {
      line_out_.set_pulled(false);
    }
  }
  if (output && !pulling_) {
    output_ = std::make_unique<OutputSink>(*output);
    line_out_.add_sink(*output_, clock.real_time());
  }
  if (config.fm) opl2_ = std::make_unique<Opl2>(bus, clock, line_out_);
}

bool Audio::close_recording() {
  line_out_.render_to(clock_.now());
  return !recorder_ || recorder_->close();
}

Audio::~Audio() {
  line_out_.render_to(clock_.now());
  // The device keeps what it has yet to play, the last of it the sound's end.
  if (pulling_) pulling_->set_source(nullptr);
}

}  // namespace pc
