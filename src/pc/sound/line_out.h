// The line out: the FM chip's sound with the PC speaker mixed in, rendered
// lazily on the main thread up to a device time and handed to its sinks in
// order. Sample n belongs to device time n / kLineOutRate s and hears every
// chip write and speaker change made at or before that time.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine/clock.h"
#include "pc/machine/service.h"
#include "pc/sound/fm_synth.h"
#include "pc/sound/opl2.h"
#include "pc/sound/pc_speaker.h"
#include "pc/sound/sample_sink.h"

namespace pc {

class LineOut final : public ServiceClient, public Opl2::Listener {
 public:
  // With a live sink (a sound device playing in real time) a sounding line
  // out asks to be served this often, so the device's ring never runs dry.
  // A silent one asks nothing: the device plays silence when it runs dry.
  static constexpr Nanos kLiveInterval = 2 * kMillisecond;
  static constexpr std::size_t kChunk = 512;

  explicit LineOut(Clock& clock) : clock_(clock) {}

  // Sinks hear the line out from the next sample rendered on. While there is
  // no sink at all nothing is synthesised: the samples pass unheard.
  void add_sink(SampleSink& sink, bool live = false);
  void remove_sink(const SampleSink& sink);

  // Renders every sample before device time `t`.
  void render_to(Nanos t);
  // Samples rendered so far (the index of the next one).
  std::int64_t rendered() const { return rendered_; }
  // Number of samples that lie before device time `t`.
  static std::int64_t samples_before(Nanos t);

  // Whether there is a chip whose sound to synthesise (not with --no-fm).
  void set_fm_present(bool present) { fm_present_ = present; }

  void sound(unsigned hz);
  void nosound();

  // Neither the chip nor the speaker makes a sound, nor will until written to.
  bool quiet() const { return (!fm_present_ || synth_.silent()) && !speaker_.on(); }

  void register_written(Nanos t, std::uint8_t index, std::uint8_t value) override;
  void serve(Nanos now) override { render_to(now); }
  Nanos next_event(Nanos now) const override;

 private:
  struct Sink {
    SampleSink* sink = nullptr;
    bool live = false;
  };

  void tell_if_quiet();

  Clock& clock_;
  FmSynth synth_;
  PcSpeaker speaker_;
  bool fm_present_ = true;
  std::vector<Sink> sinks_;
  std::int64_t rendered_ = 0;
  // The sinks know the line out is silent (as they do before any sound).
  bool told_quiet_ = true;
  std::vector<std::int16_t> fm_ = std::vector<std::int16_t>(kChunk);
  std::vector<std::int32_t> mix_ = std::vector<std::int32_t>(kChunk);
  std::vector<std::int16_t> out_ = std::vector<std::int16_t>(kChunk);
};

}  // namespace pc
