// The digitizer input from the host's sound input (--input host), aligned to
// the line out: a conversion at device time t reads the captured sample that
// answers the line out's sample of t through the real loop (our output, the
// sound server, the capture), as the original's card heard its loop with no
// delay at all, and at the loopback's scale.
//
// Captured sample k stands at device time origin + k / rate, the origin being
// the earliest the samples have been seen to arrive (their arrival less
// their count's time) within the last two seconds: that follows a sound card
// whose clock runs a little off ours, and leaves out the capture's jitter.
// The loop's delay, measured by a burst of the PC speaker at start and again
// on demand (base::MeasureLoop), maps the line out's time w to the captured
// sample of w + delay.
//
// The first conversion after a change of the sound (a chip or speaker write)
// waits for the loop to answer its own time; those that follow go on from
// there in the line out's time, as far as device time has gone since, so a
// measurement of many samples waits for the loop once, not once a sample.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/host.h"
#include "pc/digitizer/adc_input.h"
#include "pc/machine/clock.h"

namespace pc {

struct HostInputLinks {
  // Device time of the line out's last change of sound.
  std::function<Nanos()> last_change;
  // The PC speaker for the probe's burst, on or off; without it nothing is
  // measured and the input is read unaligned.
  std::function<void(bool on)> speaker;
  // The input went away (said on standard error by the input itself).
  std::function<void()> lost;
};

class HostInput final : public AdcInput {
 public:
  static constexpr std::size_t kHistory = 1 << 17;
  // The burst: the speaker's tone for kBurst, once the capture has run for
  // kSettle; the answer is looked for within kListen of it, against the
  // capture of kQuiet before it.
  static constexpr unsigned kBurstHz = 1000;
  static constexpr Nanos kSettle = 500 * kMillisecond;
  static constexpr Nanos kBurst = 20 * kMillisecond;
  static constexpr Nanos kListen = 600 * kMillisecond;
  static constexpr Nanos kQuiet = 100 * kMillisecond;
  // How long the earliest arrival stands for the origin.
  static constexpr Nanos kOriginWindow = kSecond;

  // `gain_db` scales the capture on top of the loopback's scale (a unity
  // loop reads as the loopback does).
  HostInput(std::unique_ptr<host::SoundInput> input, Clock& clock, double gain_db = 0,
            HostInputLinks links = {});

  std::uint8_t sample(Nanos t) override;
  // The captured samples that answer line-out samples first ..: false until
  // the loop's answer to the last of them has arrived, and once the first
  // has left the history.
  bool levels(std::int64_t first, std::span<double> out) override;
  // Converter steps per line-out unit: the loopback's scale and the gain.
  double steps_per_unit() const { return steps_per_unit_; }
  // Takes what arrived, so that the capture never piles up, and runs the
  // probe.
  void serve(Nanos now) override;
  void on_event(const base::Event& e) override;
  Nanos next_event(Nanos now) const override;

  // The loop's delay in force: 0 until measured.
  Nanos loop_delay() const { return delay_; }
  void set_loop_delay(Nanos delay) { delay_ = delay; }
  // Device time at which captured sample `k` stands.
  Nanos time_of_sample(std::int64_t k) const { return origin_ + time_of(k); }
  std::int64_t taken() const { return taken_; }

 private:
  enum class Probe { Idle, Settling, Sounding, Listening };

  void drain();
  bool wait_for_more();
  void fail(const char* why);
  // The captured sample that answers the line out's time w.
  std::int64_t index_for(Nanos w) const;
  static Nanos time_of(std::int64_t samples);
  void run_probe(Nanos now);
  void finish_probe();

  std::unique_ptr<host::SoundInput> input_;
  Clock& clock_;
  double steps_per_unit_;
  HostInputLinks links_;
  std::vector<std::int16_t> history_;
  std::int64_t taken_ = 0;
  // The origin: the least of this window's arrivals and the last one's.
  Nanos origin_ = 0, window_least_ = kNever, last_least_ = kNever, window_start_ = 0;
  Nanos first_arrival_ = 0;
  Nanos delay_ = 0;
  // Reads at device time t look at the line out's time t - lag_.
  Nanos lag_ = 0;
  bool failed_ = false;
  Probe probe_ = Probe::Idle;
  Nanos probe_at_ = 0;  // when the burst went out
};

}  // namespace pc
