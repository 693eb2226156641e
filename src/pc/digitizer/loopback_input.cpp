/*
 * Runs line-out samples through the device chain and keeps the results in two rings, codes and
 * levels, that share one slot per sample. next_ counts what has gone through; the chain carries
 * state, so samples enter it once and in order. A conversion past next_ first has the line out
 * render, then fills in silence that was only noted.
 */
#include "pc/digitizer/loopback_input.h"

#include <algorithm>

namespace pc {

LoopbackInput::LoopbackInput(DutChain chain)
    : chain_(std::move(chain)), codes_(kHistory, kAdcZero), levels_(kHistory, 0) {}

void LoopbackInput::push(double line_out) {
  const double level = chain_.process(line_out * kLsbPerUnit);
  const std::size_t at = static_cast<std::size_t>(next_) % kHistory;
  codes_[at] = adc_code(level);
  levels_[at] = level;
  ++next_;
}

void LoopbackInput::push_silence_to(std::int64_t end) {
  // A gap longer than the history would only be overwritten.
  if (end - next_ > static_cast<std::int64_t>(kHistory))
    next_ = end - static_cast<std::int64_t>(kHistory);
  while (next_ < end) push(0);
}

void LoopbackInput::silence(std::int64_t first, std::size_t count) {
  silent_to_ = std::max(silent_to_, first + static_cast<std::int64_t>(count));
}

// A gap before first is filled with silence, and samples already passed are skipped: with next_ at
// 100, four samples from 98 on push only the last two.
void LoopbackInput::consume(std::int64_t first, const std::int16_t* samples, std::size_t count) {
  if (first > next_) push_silence_to(first);
  for (std::size_t i = 0; i < count; ++i) {
    if (first + static_cast<std::int64_t>(i) >= next_) push(samples[i]);
  }
}

std::uint8_t LoopbackInput::sample(Nanos t) {
  std::int64_t n = sample_index_at(t);
  if (n >= next_) {
    if (render_to_) {
      render_to_(t);
      if (silent_to_ > next_) push_silence_to(std::min(silent_to_, n + 1));
      // A sample the line out has not reached: the newest one it has.
      n = std::min(n, next_ - 1);
      if (n < 0) return kAdcZero;
    } else {
      push_silence_to(n + 1);
    }
  }
  n = std::max(n, next_ - static_cast<std::int64_t>(kHistory));
  return codes_[static_cast<std::size_t>(n) % kHistory];
}

// Renders nothing itself, so silence noted but not yet pushed also gives false.
bool LoopbackInput::levels(std::int64_t first, std::span<double> out) {
  const auto count = static_cast<std::int64_t>(out.size());
  if (first < 0 || first + count > next_ || next_ - first > static_cast<std::int64_t>(kHistory))
    return false;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = levels_[static_cast<std::size_t>(first + static_cast<std::int64_t>(i)) % kHistory];
  return true;
}

}  // namespace pc
