// The digitizer input from a WAV file (--input FILE.wav): the file's sound
// starts at device time 0, resampled to the line out's rate by linear
// interpolation; after its end the input is silent.
#pragma once

#include "pc/digitizer/adc_input.h"
#include "pc/digitizer/wav_reader.h"

namespace pc {

class WavInput final : public AdcInput {
 public:
  explicit WavInput(WavSound sound) : sound_(std::move(sound)) {}

  std::uint8_t sample(Nanos t) override { return adc_code(value_at(sample_index_at(t)) / 256.0); }
  bool levels(std::int64_t first, std::span<double> out) override {
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = value_at(first + static_cast<std::int64_t>(i)) / 256.0;
    return true;
  }

  // The file's sound at line-out sample n, in 16-bit units.
  double value_at(std::int64_t n) const;

 private:
  WavSound sound_;
};

}  // namespace pc
