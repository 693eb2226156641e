// The generator's frequencies: what its readouts say an F-number is and
// what the FM chip sounds for it, at a range multiplier. Shared by the tone
// module and everything that reads a measurement without a machine.
#pragma once

namespace base {

// F-number units per Hz at multiplier 1, as the readouts take it.
inline constexpr float kFNumbersPerHz = 1.3113636f;
// The multiple of both operators of the tone's instrument: they run at four
// times the F-number's frequency.
inline constexpr int kToneMultiple = 4;
// The OPL2's sample rate: its 14.318 MHz clock over 288.
inline constexpr double kChipRate = 49716.0;

// The frequency in Hz of F-number `n`, with its fraction, at multiplier
// `factor`: n / kFNumbersPerHz x factor in double precision.
inline float readout_hertz(float n, float factor) {
  return static_cast<float>(n / static_cast<double>(kFNumbersPerHz) * static_cast<double>(factor));
}

// The frequency the chip sounds for F-number `n` at multiplier `factor`
// (block 2 is multiplier 1): n x 49716 / 2^(20 - block) x kToneMultiple.
// The readouts put it 0.52 % higher: 577 reads 440.0 and sounds 437.72.
inline double sounding_hertz(float n, float factor) {
  return static_cast<double>(n) * kChipRate * kToneMultiple * static_cast<double>(factor) /
         (1 << 18);
}

}  // namespace base
