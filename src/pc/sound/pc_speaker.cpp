/*
 * Turns a requested pitch into a square wave and adds it to the mix while the speaker is on.
 */
#include "pc/sound/pc_speaker.h"

#include <algorithm>

#include "pc/sound/sample_sink.h"

namespace pc {

void PcSpeaker::sound(unsigned hz) {
  if (hz == 0) {
    nosound();
    return;
  }
  // 1000 Hz gives divisor 1193, so about 1000.15 Hz; below 19 Hz the divisor clamps to 65535.
  const unsigned divisor = std::clamp(static_cast<unsigned>(kPitHz / hz), 1u, 65535u);
  frequency_hz_ = kPitHz / divisor;
  on_ = true;
}

void PcSpeaker::mix_into(std::int32_t* mix, std::size_t count) {
  if (!on_) return;
  const double step = frequency_hz_ / kLineOutRate;
  for (std::size_t i = 0; i < count; ++i) {
    mix[i] += phase_ < 0.5 ? kAmplitude : -kAmplitude;
    phase_ += step;
    phase_ -= static_cast<int>(phase_);
  }
}

}  // namespace pc
