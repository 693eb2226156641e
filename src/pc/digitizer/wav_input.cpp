/*
 * Reads the file's sound at a line-out sample number by interpolating between two neighbouring
 * samples, giving silence outside it.
 */
#include "pc/digitizer/wav_input.h"

namespace pc {

double WavInput::value_at(std::int64_t n) const {
  const auto& s = sound_.samples;
  if (n < 0 || s.empty() || sound_.rate_hz <= 0) return 0;
  // Position n * rate / kLineOutRate in the file's samples, kept exact.
  const std::int64_t whole = n / kLineOutRate, part = n % kLineOutRate;
  const std::int64_t scaled = part * sound_.rate_hz;
  // With a file at half the line-out rate, n = 3 gives index 1 and fraction 0.5, midway between
  // samples 1 and 2.
  const std::int64_t index = whole * sound_.rate_hz + scaled / kLineOutRate;
  const double fraction = static_cast<double>(scaled % kLineOutRate) / kLineOutRate;
  const auto size = static_cast<std::int64_t>(s.size());
  if (index >= size) return 0;
  const double a = s[static_cast<std::size_t>(index)];
  const double b = index + 1 < size ? s[static_cast<std::size_t>(index + 1)] : a;
  return a + (b - a) * fraction;
}

}  // namespace pc
