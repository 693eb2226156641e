// Reading WAV files for the digitizer input: PCM, 8 or 16 bits, mono or
// stereo (mixed to mono), any rate. The bytes come from outside: every field
// is checked, and a truncated data chunk gives the whole frames it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

struct WavSound {
  int rate_hz = 0;
  std::vector<std::int16_t> samples;  // mono, 16-bit full scale
};

// The largest WAV file taken: some 100 minutes of CD stereo.
inline constexpr std::size_t kMaxWavBytes = std::size_t(1) << 30;

// Empty on success, else why the bytes are not a usable WAV file.
std::string parse_wav(std::span<const std::uint8_t> bytes, WavSound& out);
// As parse_wav, for the file at `path`: a regular file of at most
// kMaxWavBytes, refused by its size before anything is read.
std::string load_wav(const std::string& path, WavSound& out);

}  // namespace pc
