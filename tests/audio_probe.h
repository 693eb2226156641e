// Measuring recorded sound: WAV files read back, frequency by zero crossings,
// shape figures of one waveform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace probe {

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::uint32_t riff_size = 0, data_size = 0;
  std::vector<std::int16_t> samples;
};

inline std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// A canonical 44-byte-header PCM WAV, as the recorder writes it.
inline Wav read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  Wav w;
  if (b.size() < 44) return w;
  w.riff_size = le(b, 4, 4);
  w.channels = static_cast<int>(le(b, 22, 2));
  w.rate = static_cast<int>(le(b, 24, 4));
  w.bits = static_cast<int>(le(b, 34, 2));
  w.data_size = le(b, 40, 4);
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    w.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  return w;
}

// Frequency from the rising zero crossings in [from, to), interpolated.
inline double frequency_hz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to,
                           double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = static_cast<double>(i - 1) + s[i - 1] / double(s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

// Shape of a stretch of sound: extremes, the share of negative and of
// silent samples, and how many separate pulses rise above a tenth of the peak.
struct Shape {
  int min = 0, max = 0;
  double negative = 0, silent = 0;
  int pulses = 0;
};

inline Shape shape(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  Shape sh;
  for (std::size_t i = from; i < to; ++i) {
    sh.min = std::min<int>(sh.min, s[i]);
    sh.max = std::max<int>(sh.max, s[i]);
  }
  int negative = 0, silent = 0;
  bool above = false;
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] < 0) ++negative;
    if (std::abs(s[i]) <= sh.max / 100) ++silent;
    const bool now_above = s[i] > sh.max / 10;
    if (now_above && !above) ++sh.pulses;
    above = now_above;
  }
  const double n = static_cast<double>(to - from);
  sh.negative = negative / n;
  sh.silent = silent / n;
  return sh;
}

// Root mean square of a stretch of sound.
inline double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Where two recordings of the same start part: the first sample that differs.
inline std::size_t first_difference(const std::vector<std::int16_t>& a,
                                    const std::vector<std::int16_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return n;
}

// A released voice settles at a level of a few units, not at zero.
inline bool audible(std::int16_t x) {
  return std::abs(x) > 2;
}

inline std::size_t first_sound(const std::vector<std::int16_t>& s, std::size_t from) {
  while (from < s.size() && !audible(s[from])) ++from;
  return from;
}

// The start of the first run of 20 inaudible samples from `from` on.
inline std::size_t first_silence(const std::vector<std::int16_t>& s, std::size_t from) {
  std::size_t run = 0;
  for (; from < s.size(); ++from) {
    run = audible(s[from]) ? 0 : run + 1;
    if (run == 20) return from - 19;
  }
  return s.size();
}

// A file name in the test's temporary directory.
inline std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("sonovia_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

}  // namespace probe
