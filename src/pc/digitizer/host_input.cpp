#include "pc/digitizer/host_input.h"

#include <algorithm>
#include <cstdio>

namespace pc {

HostInput::HostInput(std::unique_ptr<host::SoundInput> input, Clock& clock)
    : input_(std::move(input)), clock_(clock), history_(kHistory, 0) {}

void HostInput::drain() {
  std::int16_t buffer[4096];
  std::size_t n = 0;
  const std::int64_t before = taken_;
  while ((n = input_->take(buffer, std::size(buffer))) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      history_[static_cast<std::size_t>(taken_++) % kHistory] = buffer[i];
    }
  }
  if (taken_ == before) return;
  const Nanos now = clock_.now();
  const Nanos ahead = lead(now);
  if (before == 0 || ahead < 0 || ahead > kMaxLead) origin_ = now + kSlack - time_of(taken_);
}

Nanos HostInput::time_of(std::int64_t samples) {
  return samples / kLineOutRate * kSecond + samples % kLineOutRate * kSecond / kLineOutRate;
}

Nanos HostInput::lead(Nanos now) const {
  return origin_ + time_of(taken_) - now;
}

std::int64_t HostInput::index_at(Nanos t) const {
  return t > origin_ ? sample_index_at(t - origin_) : 0;
}

bool HostInput::wait_for_more() {
  if (failed_) return false;
  const std::int64_t before = taken_;
  if (input_->wait()) drain();
  if (taken_ > before) return true;
  failed_ = true;
  std::fputs("sonovia: the sound input stopped; the digitizer hears silence from now on\n", stderr);
  return false;
}

std::uint8_t HostInput::sample(Nanos t) {
  drain();
  while (taken_ == 0) {
    if (!wait_for_more()) return kAdcZero;
  }
  std::int64_t n = 0;
  while ((n = index_at(t)) >= taken_) {
    if (!wait_for_more()) return kAdcZero;
  }
  n = std::max(n, taken_ - static_cast<std::int64_t>(kHistory));
  return adc_code_of_pcm(history_[static_cast<std::size_t>(n) % kHistory]);
}

}  // namespace pc
