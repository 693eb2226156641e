/*
 * Turns the host's captured sound into converter codes for conversions made at device times.
 * Arrived samples go into a ring indexed by the running count taken_, and each arrival refreshes
 * origin_, which together with delay_ maps a line-out time to a captured sample. A conversion
 * waits for its sample, while levels only reports whether its span is there. serve has to be
 * called regularly, since it also steps the probe that measures delay_. Once failed_ is set,
 * nothing more is captured.
 */
#include "pc/digitizer/host_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "pc/digitizer/loop_probe.h"
#include "pc/digitizer/loopback_input.h"

namespace pc {

namespace {

// A conversion waits no longer than this for its sample beyond the loop's
// delay: then the device has stopped.
constexpr Nanos kMaxWait = 500 * kMillisecond;

}  // namespace

// A gain of 20 dB multiplies the scale by 10. With a speaker link the first measurement starts by
// itself; without one the probe stays idle.
HostInput::HostInput(std::unique_ptr<host::SoundInput> input, Clock& clock, double gain_db,
                     HostInputLinks links)
    : input_(std::move(input)),
      clock_(clock),
      steps_per_unit_(LoopbackInput::kLsbPerUnit * std::pow(10.0, gain_db / 20.0)),
      links_(std::move(links)),
      history_(kHistory, 0),
      probe_(links_.speaker ? Probe::Settling : Probe::Idle) {}

// Whole seconds and the remainder are converted apart, so that the full count is not multiplied by
// kSecond, which could overflow on a long run.
Nanos HostInput::time_of(std::int64_t samples) {
  return samples / kLineOutRate * kSecond + samples % kLineOutRate * kSecond / kLineOutRate;
}

void HostInput::drain() {
  if (failed_) return;
  std::int16_t buffer[4096];
  std::size_t n = 0;
  const std::int64_t before = taken_;
  while ((n = input_->take(buffer, std::size(buffer))) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      history_[static_cast<std::size_t>(taken_++) % kHistory] = buffer[i];
    }
  }
  if (taken_ == before) return;
  // The newest sample was captured no later than now: the earliest such
  // arrival of the window is the origin.
  const Nanos now = clock_.now();
  if (before == 0) first_arrival_ = window_start_ = now;
  // When a window ends, its least moves to last_least_ and the older one is dropped. The new
  // window thus need not rest on a few late arrivals, yet the origin can still rise when the
  // clocks drift.
  if (now - window_start_ >= kOriginWindow) {
    last_least_ = window_least_;
    window_least_ = kNever;
    window_start_ = now;
  }
  window_least_ = std::min(window_least_, now - time_of(taken_));
  origin_ = std::min(window_least_, last_least_);
}

// With w at 1000 ms, a delay of 30 ms and the origin at 200 ms, the answer stands 830 ms into the
// capture. Times before the capture began give index 0.
std::int64_t HostInput::index_for(Nanos w) const {
  const Nanos at = w + delay_ - origin_;
  return at > 0 ? sample_index_at(at) : 0;
}

void HostInput::fail(const char* why) {
  failed_ = true;
  std::fprintf(stderr, "sonovia: the sound input %s: the digitizer hears silence from now on\n",
               why);
  if (links_.lost) links_.lost();
}

// Success is judged by taken_, not by the result of wait: a wait that brings no sample fails the
// input for good.
bool HostInput::wait_for_more() {
  if (failed_) return false;
  const std::int64_t before = taken_;
  if (input_->wait()) drain();
  if (taken_ > before) return true;
  fail(input_->lost() ? "went away (its device or server)" : "stopped");
  return false;
}

std::uint8_t HostInput::sample(Nanos t) {
  drain();
  while (taken_ == 0) {
    if (!wait_for_more()) return kAdcZero;
  }
  // After a change of the sound the reads look at their own time again.
  if (links_.last_change && links_.last_change() > t - lag_) lag_ = 0;
  // If the read for t = 100 ms waits 30 ms, lag_ grows to 30 ms, and a read at t = 131 ms looks at
  // w = 101 ms.
  const Nanos w = t - lag_;
  const Nanos start = clock_.now();
  while (index_for(w) >= taken_) {
    if (clock_.now() - start > delay_ + kMaxWait) {
      fail("stopped");
      return kAdcZero;
    }
    if (!wait_for_more()) return kAdcZero;
  }
  // The reads after this one go on from w.
  lag_ += clock_.now() - start;
  // A time that has left the ring reads the oldest sample still held.
  const std::int64_t n = std::max(index_for(w), taken_ - static_cast<std::int64_t>(kHistory));
  return adc_code(history_[static_cast<std::size_t>(n) % kHistory] * steps_per_unit_);
}

bool HostInput::levels(std::int64_t first, std::span<double> out) {
  drain();
  if (failed_ || out.empty()) return !failed_;
  const auto at = [&](std::size_t i) {
    return index_for(time_of(first + static_cast<std::int64_t>(i)));
  };
  // The indices do not fall as i grows, so checking both ends covers the span.
  if (at(out.size() - 1) >= taken_ || at(0) < taken_ - static_cast<std::int64_t>(kHistory))
    return false;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = history_[static_cast<std::size_t>(at(i)) % kHistory] * steps_per_unit_;
  return true;
}

void HostInput::serve(Nanos now) {
  drain();
  if (!failed_ && input_->lost()) fail("went away (its device or server)");
  run_probe(now);
}

void HostInput::on_event(const base::Event& e) {
  if (std::holds_alternative<base::MeasureLoop>(e) && links_.speaker && probe_ == Probe::Idle) {
    probe_ = Probe::Settling;
    // Back-dates the first arrival so that settling counts as over, and the burst goes out at the
    // next serve once samples have arrived.
    first_arrival_ = std::min(first_arrival_, clock_.now() - kSettle);
  }
}

Nanos HostInput::next_event(Nanos now) const {
  switch (probe_) {
    case Probe::Idle:
      return kNever;
    case Probe::Settling:
      return taken_ > 0 ? std::max(now, first_arrival_ + kSettle) : now + 10 * kMillisecond;
    case Probe::Sounding:
      return probe_at_ + kBurst;
    case Probe::Listening:
      return now + 10 * kMillisecond;
  }
  return kNever;
}

void HostInput::run_probe(Nanos now) {
  if (failed_) probe_ = Probe::Idle;
  switch (probe_) {
    case Probe::Idle:
      return;
    case Probe::Settling:
      if (taken_ == 0 || now < first_arrival_ + kSettle) return;
      probe_at_ = now;
      links_.speaker(true);
      probe_ = Probe::Sounding;
      return;
    case Probe::Sounding:
      if (now < probe_at_ + kBurst) return;
      links_.speaker(false);
      probe_ = Probe::Listening;
      return;
    case Probe::Listening:
      // Until the capture reaches the end of the listening, or well after.
      if (time_of_sample(taken_) < probe_at_ + kListen && now < probe_at_ + kListen + kMaxWait)
        return;
      finish_probe();
      probe_ = Probe::Idle;
      return;
  }
}

void HostInput::finish_probe() {
  // What the history holds from kQuiet before the burst to the newest.
  auto index_at_time = [&](Nanos t) {
    const Nanos at = t - origin_;
    return at > 0 ? sample_index_at(at) : 0;
  };
  const std::int64_t oldest = std::max<std::int64_t>(0, taken_ - kHistory);
  // The clamps keep both indices within what the ring holds, with sent never below first.
  const std::int64_t first = std::clamp(index_at_time(probe_at_ - kQuiet), oldest, taken_);
  const std::int64_t sent = std::clamp(index_at_time(probe_at_), first, taken_);
  std::vector<std::int16_t> heard;
  for (std::int64_t k = first; k < taken_; ++k)
    heard.push_back(history_[static_cast<std::size_t>(k) % kHistory]);
  const BurstAnswer a =
      find_burst_answer(heard.data(), heard.size(), static_cast<std::size_t>(sent - first));
  if (!a.found) {
    std::fprintf(stderr,
                 "sonovia: the sound loop did not answer its test burst (peak %d, noise %d "
                 "before it): the input is read %s; F12 in the window measures again\n",
                 a.peak, a.noise, delay_ > 0 ? "at the delay measured before" : "unaligned");
    return;
  }
  // A burst at 1000 ms whose onset stands at 1034 ms gives a delay of 34 ms.
  delay_ = time_of_sample(first + static_cast<std::int64_t>(a.onset)) - probe_at_;
  std::fprintf(stderr,
               "sonovia: the sound loop answers after %.1f ms (F12 in the window measures "
               "again)\n",
               static_cast<double>(delay_) / kMillisecond);
}

}  // namespace pc
