// Fuzz target: the WAV reader on arbitrary bytes, and the resampler on
// whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/digitizer/wav_input.h"
#include "pc/digitizer/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc::WavSound sound;
  if (!pc::parse_wav(std::span(data, size), sound).empty()) return 0;
  if (sound.rate_hz <= 0) __builtin_trap();
  pc::WavInput input(std::move(sound));
  for (std::int64_t n = 0; n < 64; ++n) (void)input.value_at(n * 977);
  return 0;
}
