// The machine's sound: the line out, the FM chip at 388h/389h (absent with
// --no-fm) and the line out's standing sinks (the host's sound output, the
// --record file). Other sinks (the loopback) join through line_out().
#pragma once

#include <memory>

#include "host/host.h"
#include "pc/bus/port_bus.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine_config.h"
#include "pc/sound/line_out.h"
#include "pc/sound/opl2.h"
#include "pc/sound/wav_recorder.h"

namespace pc {

class Audio {
 public:
  // `output` may be null (no device, or --output none). Throws ConfigError
  // when the recording cannot be created.
  Audio(const MachineConfig& config, PortBus& bus, Clock& clock, host::SoundOutput* output);
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;
  // Renders the line out up to the end, so the recording ends with the run.
  ~Audio();

  LineOut& line_out() { return line_out_; }
  // Renders the line out up to now and closes the recording whole; false
  // when a write of the recording failed (told as it happened).
  bool close_recording();
  Opl2* opl2() { return opl2_.get(); }

 private:
  class OutputSink final : public SampleSink {
   public:
    explicit OutputSink(host::SoundOutput& out) : out_(out) {}
    void consume(std::int64_t, const std::int16_t* samples, std::size_t count) override {
      out_.push(samples, count);
    }
    void silence(std::int64_t, std::size_t count) override { out_.push_silence(count); }

   private:
    host::SoundOutput& out_;
  };

  Clock& clock_;
  std::unique_ptr<WavRecorder> recorder_;
  std::unique_ptr<OutputSink> output_;
  host::SoundOutput* pulling_ = nullptr;  // the device that renders the line out itself
  LineOut line_out_;
  std::unique_ptr<Opl2> opl2_;
};

}  // namespace pc
