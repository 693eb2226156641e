// The line out: the FM chip's sound with the PC speaker mixed in, rendered
// lazily up to a device time and handed to its sinks in order. Sample n
// belongs to device time n / kLineOutRate s and hears every chip write and
// speaker change made at or before that time.
//
// A sound device that pulls (live_source()) renders the line out on its own
// thread as it plays, up to the wall clock less a little; the main thread
// renders only what the device has not yet reached when it needs samples
// (a write, a digitizer read, a service point), so the program need not wake
// to feed the device. Every sample is rendered once, by one of the two, with
// every write at its own sample: device time never runs behind the wall
// clock, so a write is never stamped before a sample already rendered.
//
// The device's thread never allocates: what it renders for the sinks waits
// in a backlog of fixed room, made when the device starts pulling, until the
// main thread hands it on. A backlog full (the main thread held up for
// seconds) stops the device rendering ahead: it plays what it has and runs
// dry, and the main thread renders the rest when it comes back. The sinks
// still hear every sample; the device, playing on from there, hears of that
// stretch what its own queue holds.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "host/host.h"
#include "pc/machine/clock.h"
#include "pc/machine/service.h"
#include "pc/sound/fm_synth.h"
#include "pc/sound/opl2.h"
#include "pc/sound/pc_speaker.h"
#include "pc/sound/sample_sink.h"

namespace pc {

class LineOut final : public ServiceClient, public Opl2::Listener {
 public:
  // With a live sink that is fed (a sound device playing in real time) a
  // sounding line out asks to be served this often, so the device's ring
  // never runs dry. A silent one asks nothing: the device plays silence
  // when it runs dry.
  static constexpr Nanos kLiveInterval = 2 * kMillisecond;
  static constexpr std::size_t kChunk = 512;
  // How far behind the wall clock a pulling device renders: more than the
  // time between a write's reading of the clock and its taking the line out.
  static constexpr Nanos kPullLag = 2 * kMillisecond;
  // A pulling device hears this much of a silence after a sound (a burst's
  // off time keeps its length); then it runs dry and rests.
  static constexpr std::int64_t kPulledSilence = kLineOutRate / 10;
  // The backlog's room: samples, and the stretches they come in (about one
  // a device callback, or one a chunk).
  static constexpr std::size_t kBacklogSamples = std::size_t{1} << 17;
  static constexpr std::size_t kBacklogPieces = 1024;

  explicit LineOut(Clock& clock) : clock_(clock) {}

  // Sinks hear the line out from the next sample rendered on. While there is
  // no sink at all nothing is synthesised: the samples pass unheard.
  void add_sink(SampleSink& sink, bool live = false);
  void remove_sink(const SampleSink& sink);

  // What a sound device pulls the line out from, on its own thread, from
  // the next sample rendered on (see SoundOutput::set_source).
  host::SoundSource& live_source() { return live_source_; }
  // Whether a device pulls now; set by whoever gave live_source() to one,
  // before giving it.
  void set_pulled(bool pulled);

  // Renders every sample before device time `t`.
  void render_to(Nanos t);
  // Samples rendered so far (the index of the next one).
  std::int64_t rendered() const;
  // Number of samples that lie before device time `t`.
  static std::int64_t samples_before(Nanos t);

  // Whether there is a chip whose sound to synthesise (not with --no-fm).
  void set_fm_present(bool present);

  void sound(unsigned hz);
  void nosound();

  // Neither the chip nor the speaker makes a sound, nor will until written to.
  bool quiet() const;
  // Device time of the last chip write or speaker change: a real loop's
  // answer to the sound before it is no answer to the sound after.
  Nanos last_change() const;

  void register_written(Nanos t, std::uint8_t index, std::uint8_t value) override;
  // Told of every chip write after the samples before it went to the sinks:
  // the line-out sample from which it counts, the register and its value.
  using RegisterWatch =
      std::function<void(std::int64_t at, std::uint8_t index, std::uint8_t value)>;
  void set_register_watch(RegisterWatch watch) { register_watch_ = std::move(watch); }
  void serve(Nanos now) override { render_to(now); }
  Nanos next_event(Nanos now) const override;

 private:
  struct Sink {
    SampleSink* sink = nullptr;
    bool live = false;
  };
  // A stretch rendered for the sinks, handed to them on the main thread:
  // samples from `at` in the backlog's samples, or silence.
  struct Piece {
    std::int64_t first = 0;
    std::size_t count = 0;
    bool silent = false;
    std::size_t at = 0;
  };
  class LiveSource final : public host::SoundSource {
   public:
    explicit LiveSource(LineOut& line_out) : line_out_(line_out) {}
    std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet) override {
      return line_out_.pull(out, room, quiet);
    }

   private:
    LineOut& line_out_;
  };

  // The rest hold mutex_.
  bool quiet_locked() const { return (!fm_present_ || synth_.silent()) && !speaker_.on(); }
  // `device`: on the device's thread, which renders only what the
  // backlog has room for.
  void produce(std::int64_t target, bool device = false);
  bool backlog_has_room() const;
  void add_piece(std::int64_t first, std::size_t count, bool silent, const std::int16_t* samples);
  void tell_if_quiet();
  void live_append(const std::int16_t* samples, std::size_t count);
  // Hands what was rendered to the sinks; main thread, without the lock.
  void deliver(std::unique_lock<std::mutex>& lock);
  std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet);

  Clock& clock_;
  std::vector<Sink> sinks_;
  LiveSource live_source_{*this};

  mutable std::mutex mutex_;
  FmSynth synth_;
  PcSpeaker speaker_;
  bool fm_present_ = true;
  bool pulled_ = false;
  std::int64_t rendered_ = 0;
  Nanos last_change_ = 0;
  RegisterWatch register_watch_;
  // The sinks know the line out is silent (as they do before any sound).
  bool told_quiet_ = true;
  std::vector<Piece> pieces_, delivering_;
  std::vector<std::int16_t> samples_, delivering_samples_;
  // What a pulling device has yet to take, oldest first from live_at_, and
  // how much silence it has heard since the last sound.
  std::vector<std::int16_t> live_;
  std::size_t live_at_ = 0;
  std::int64_t live_silence_ = kPulledSilence;
  std::vector<std::int16_t> fm_ = std::vector<std::int16_t>(kChunk);
  std::vector<std::int32_t> mix_ = std::vector<std::int32_t>(kChunk);
  std::vector<std::int16_t> out_ = std::vector<std::int16_t>(kChunk);
};

}  // namespace pc
