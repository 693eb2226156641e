#include "pc/sound/fm_synth.h"

extern "C" {
#include <nukedopl.h>
}

#include <algorithm>

#include "pc/sound/sample_sink.h"

namespace pc {

FmSynth::FmSynth() : chip_(std::make_unique<opl3_chip>()) {
  OPL3_Reset(chip_.get(), kLineOutRate);
}

FmSynth::~FmSynth() = default;

void FmSynth::write(std::uint8_t index, std::uint8_t value) {
  if (index == kTestRegister) {
    const bool enabled = value & kWaveSelectEnable;
    if (enabled != wave_select_) write_waveforms(enabled);
    wave_select_ = enabled;
    return;
  }
  if (index >= kFirstWaveRegister && index <= kLastWaveRegister) {
    waves_[index - kFirstWaveRegister] = value;
    if (!wave_select_) value = 0;
  }
  OPL3_WriteReg(chip_.get(), index, value);
}

void FmSynth::write_waveforms(bool enabled) {
  for (std::size_t i = 0; i < waves_.size(); ++i) {
    OPL3_WriteReg(chip_.get(), static_cast<Bit16u>(kFirstWaveRegister + i),
                  enabled ? waves_[i] : 0);
  }
}

bool FmSynth::silent() const {
  // Keyed off and fully released, an operator adds nothing to the output.
  constexpr Bit16s kMaxAttenuation = 0x1FF;
  for (const opl3_slot& slot : chip_->slot)
    if (slot.key != 0 || slot.eg_out < kMaxAttenuation) return false;
  return true;
}

void FmSynth::render(std::int16_t* out, std::size_t count) {
  // No chip write comes between the samples of one call: a chip that is
  // silent now stays silent to the end, and its synthesis can rest. (Only
  // its tremolo, vibrato and noise generators pause meanwhile, which no
  // ear can tell.)
  if (silent()) {
    std::fill_n(out, count, std::int16_t{0});
    return;
  }
  Bit16s frame[2];
  for (std::size_t i = 0; i < count; ++i) {
    OPL3_Generate(chip_.get(), frame);
    out[i] = frame[0];
  }
}

}  // namespace pc
