#include "pc/sound/line_out.h"

#include <algorithm>

namespace pc {

std::int64_t LineOut::samples_before(Nanos t) {
  if (t <= 0) return 0;
  // Samples n with n / rate < t; split so a long run cannot overflow.
  const std::int64_t whole = t / kSecond, part = t % kSecond;
  return whole * kLineOutRate + (part * kLineOutRate + kSecond - 1) / kSecond;
}

void LineOut::add_sink(SampleSink& sink, bool live) {
  sinks_.push_back({&sink, live});
}

void LineOut::remove_sink(const SampleSink& sink) {
  std::erase_if(sinks_, [&](const Sink& s) { return s.sink == &sink; });
}

void LineOut::render_to(Nanos t) {
  const std::int64_t target = samples_before(t);
  if (sinks_.empty()) {
    rendered_ = std::max(rendered_, target);
    return;
  }
  while (rendered_ < target) {
    if (quiet()) {
      // Nothing to synthesise or mix until the next write: the whole stretch
      // is silence.
      const auto n = static_cast<std::size_t>(target - rendered_);
      for (const Sink& s : sinks_) s.sink->silence(rendered_, n);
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
    for (const Sink& s : sinks_) s.sink->consume(rendered_, out_.data(), n);
    rendered_ += static_cast<std::int64_t>(n);
    told_quiet_ = false;
  }
  tell_if_quiet();
}

void LineOut::tell_if_quiet() {
  // Fallen silent, the line out may go unserved for a while: the sinks hear
  // of it at once, so that a sound device running dry meanwhile knows why.
  if (told_quiet_ || !quiet()) return;
  for (const Sink& s : sinks_) s.sink->silence(rendered_, 0);
  told_quiet_ = true;
}

void LineOut::register_written(Nanos t, std::uint8_t index, std::uint8_t value) {
  render_to(t);
  synth_.write(index, value);
  tell_if_quiet();
}

void LineOut::sound(unsigned hz) {
  render_to(clock_.now());
  speaker_.sound(hz);
}

void LineOut::nosound() {
  render_to(clock_.now());
  speaker_.nosound();
  tell_if_quiet();
}

Nanos LineOut::next_event(Nanos now) const {
  const bool live = std::any_of(sinks_.begin(), sinks_.end(), [](const Sink& s) { return s.live; });
  return live && !quiet() ? now + kLiveInterval : kNever;
}

}  // namespace pc
