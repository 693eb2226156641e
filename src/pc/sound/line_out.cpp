#include "pc/sound/line_out.h"

#include <algorithm>

namespace pc {

namespace {

// What a pulling device may have waiting: far more than it takes between
// two pulls; a device that stopped pulling loses the newest beyond it.
constexpr std::size_t kMaxLive = 8192;

}  // namespace

std::int64_t LineOut::samples_before(Nanos t) {
  if (t <= 0) return 0;
  // Samples n with n / rate < t; split so a long run cannot overflow.
  const std::int64_t whole = t / kSecond, part = t % kSecond;
  return whole * kLineOutRate + (part * kLineOutRate + kSecond - 1) / kSecond;
}

// The sinks change on the main thread only, which also hands them their
// samples; the lock keeps a pulling device from rendering for them meanwhile.
void LineOut::add_sink(SampleSink& sink, bool live) {
  std::lock_guard lock(mutex_);
  sinks_.push_back({&sink, live});
}

void LineOut::remove_sink(const SampleSink& sink) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [&](const Sink& s) { return s.sink == &sink; });
}

void LineOut::set_pulled(bool pulled) {
  std::lock_guard lock(mutex_);
  pulled_ = pulled;
  live_.clear();
  if (pulled) {
    // The device's thread renders into these and never beyond their room,
    // made now; the main thread's swaps keep it.
    live_.reserve(2 * kMaxLive);
    for (auto* v : {&samples_, &delivering_samples_}) v->reserve(kBacklogSamples);
    for (auto* v : {&pieces_, &delivering_}) v->reserve(kBacklogPieces);
  }
  live_at_ = 0;
  live_silence_ = kPulledSilence;
}

void LineOut::set_fm_present(bool present) {
  std::lock_guard lock(mutex_);
  fm_present_ = present;
}

std::int64_t LineOut::rendered() const {
  std::lock_guard lock(mutex_);
  return rendered_;
}

bool LineOut::quiet() const {
  std::lock_guard lock(mutex_);
  return quiet_locked();
}

Nanos LineOut::last_change() const {
  std::lock_guard lock(mutex_);
  return last_change_;
}

void LineOut::add_piece(std::int64_t first, std::size_t count, bool silent,
                        const std::int16_t* samples) {
  pieces_.push_back({first, count, silent, samples_.size()});
  if (!silent) samples_.insert(samples_.end(), samples, samples + count);
}

void LineOut::live_append(const std::int16_t* samples, std::size_t count) {
  if (live_at_ > 0 && live_at_ * 2 >= live_.size()) {
    live_.erase(live_.begin(), live_.begin() + static_cast<std::ptrdiff_t>(live_at_));
    live_at_ = 0;
  }
  count = std::min(count, kMaxLive - std::min(kMaxLive, live_.size() - live_at_));
  if (samples) {
    live_.insert(live_.end(), samples, samples + count);
  } else {
    live_.insert(live_.end(), count, std::int16_t{0});
  }
}

bool LineOut::backlog_has_room() const {
  // A chunk's samples and two stretches: its own, and the silence or the
  // falling silent that may follow it.
  return sinks_.empty() ||
         (pieces_.size() + 2 <= kBacklogPieces && samples_.size() + kChunk <= kBacklogSamples);
}

void LineOut::produce(std::int64_t target, bool device) {
  // Without sinks or a device nothing hears the samples: they pass unmade.
  if (sinks_.empty() && !pulled_) {
    rendered_ = std::max(rendered_, target);
    return;
  }
  while (rendered_ < target) {
    // The rest is the main thread's, which may make room.
    if (device && !backlog_has_room()) return;
    if (quiet_locked()) {
      // Nothing to synthesise or mix until the next write: the whole stretch
      // is silence.
      const auto n = static_cast<std::size_t>(target - rendered_);
      if (!sinks_.empty()) add_piece(rendered_, n, true, nullptr);
      if (pulled_ && live_silence_ < kPulledSilence) {
        const auto heard =
            std::min<std::int64_t>(static_cast<std::int64_t>(n), kPulledSilence - live_silence_);
        live_append(nullptr, static_cast<std::size_t>(heard));
      }
      live_silence_ = std::min(kPulledSilence, live_silence_ + static_cast<std::int64_t>(n));
      rendered_ = target;
      told_quiet_ = true;
      return;
    }
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>(target - rendered_, static_cast<std::int64_t>(kChunk)));
    if (fm_present_) {
      synth_.render(fm_.data(), n);
      std::copy_n(fm_.begin(), n, mix_.begin());
    } else {
      std::fill_n(mix_.begin(), n, 0);
    }
    speaker_.mix_into(mix_.data(), n);
    for (std::size_t i = 0; i < n; ++i)
      out_[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(mix_[i], -32768, 32767));
    if (!sinks_.empty()) add_piece(rendered_, n, false, out_.data());
    if (pulled_) live_append(out_.data(), n);
    live_silence_ = 0;
    rendered_ += static_cast<std::int64_t>(n);
    told_quiet_ = false;
  }
  tell_if_quiet();
}

void LineOut::tell_if_quiet() {
  // Fallen silent, the line out may go unserved for a while: the sinks hear
  // of it at once, so that a sound device running dry meanwhile knows why.
  if (told_quiet_ || !quiet_locked()) return;
  if (!sinks_.empty()) add_piece(rendered_, 0, true, nullptr);
  told_quiet_ = true;
}

void LineOut::deliver(std::unique_lock<std::mutex>& lock) {
  if (pieces_.empty()) return;
  // The sinks are served outside the lock, so the device's thread renders
  // on meanwhile; their pieces are this thread's alone by then.
  delivering_.swap(pieces_);
  delivering_samples_.swap(samples_);
  lock.unlock();
  for (const Piece& p : delivering_) {
    for (const Sink& s : sinks_) {
      if (p.silent)
        s.sink->silence(p.first, p.count);
      else
        s.sink->consume(p.first, delivering_samples_.data() + p.at, p.count);
    }
  }
  delivering_.clear();
  delivering_samples_.clear();
}

void LineOut::render_to(Nanos t) {
  std::unique_lock lock(mutex_);
  produce(samples_before(t));
  deliver(lock);
}

void LineOut::register_written(Nanos t, std::uint8_t index, std::uint8_t value) {
  std::unique_lock lock(mutex_);
  produce(samples_before(t));
  synth_.write(index, value);
  last_change_ = t;
  tell_if_quiet();
  deliver(lock);
  // The watch reads what the sinks got; a pulling device need not wait for it.
  if (lock.owns_lock()) lock.unlock();
  if (register_watch_) register_watch_(samples_before(t), index, value);
}

void LineOut::sound(unsigned hz) {
  std::unique_lock lock(mutex_);
  last_change_ = clock_.now();
  produce(samples_before(last_change_));
  speaker_.sound(hz);
  deliver(lock);
}

void LineOut::nosound() {
  std::unique_lock lock(mutex_);
  last_change_ = clock_.now();
  produce(samples_before(last_change_));
  speaker_.nosound();
  tell_if_quiet();
  deliver(lock);
}

std::size_t LineOut::pull(std::int16_t* out, std::size_t room, bool* quiet) {
  std::lock_guard lock(mutex_);
  if (!pulled_) {
    *quiet = true;
    return 0;
  }
  produce(samples_before(clock_.wall() - kPullLag), true);
  const std::size_t n = std::min(room, live_.size() - live_at_);
  std::copy_n(live_.begin() + static_cast<std::ptrdiff_t>(live_at_), n, out);
  live_at_ += n;
  *quiet = quiet_locked();
  return n;
}

Nanos LineOut::next_event(Nanos now) const {
  const bool live = std::any_of(sinks_.begin(), sinks_.end(), [](const Sink& s) { return s.live; });
  return live && !quiet() ? now + kLiveInterval : kNever;
}

}  // namespace pc
