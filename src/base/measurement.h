// Measurement files: the graph's store as the program saves it, a 7012-byte
// little-endian image (a 12-byte header of six 16-bit words, then the levels
// point by point), and the checks that tell one the program could have
// written from anything else.
#pragma once

#include <cstddef>
#include <string>

namespace base {

// The store: up to seven sweeps (columns) of up to 1000 points.
inline constexpr int kPoints = 1000, kColumns = 7;
// The chip's F-numbers are 10 bits: the tone and the sweep limits stay within them.
inline constexpr int kMaxFNumber = 1023;

inline constexpr int kFileBytes = 7012;
inline constexpr int kFileHeader = 12;  // magic, columns, points, multiplier, stop, start
inline constexpr int kMagic = 6656;

// What a measurement file holds, as the graph's variables take it.
struct Measurement {
  int columns;       // grt
  int points;        // tel
  float multiplier;  // oc
  int swstop, swstart;
  unsigned char levels[kPoints][kColumns];  // gray
};
static_assert(kFileHeader + sizeof(Measurement::levels) == kFileBytes);

// 1 when `bytes` are a file the program could have written (7012 bytes, the
// magic, 0 to 7 columns, a multiplier the generator sets, limits of the
// chip's F-numbers, 1 to 999 points and no more than a sweep between those
// limits leaves, or the oscilloscope's 450), with *m filled in; else 0, *m
// as it was, and *why (when given) the reason in a few words.
int parse_measurement(const unsigned char* bytes, std::size_t count, Measurement* m,
                      const char** why = nullptr);

// Reads and parses the file at `path`; false with *error (when given) saying
// why in one line, naming the file.
bool read_measurement(const std::string& path, Measurement* m, std::string* error = nullptr);

}  // namespace base
