#include "base/measurement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "base/readable_file.h"
#include "base/sweep_points.h"

namespace base {

namespace {

int get16(const unsigned char* at) {
  return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

// The multipliers the generator sets, 0.5 to 32 doubling, as SAVE keeps
// them: truncated, so 0.5 is 0.
bool stored_multiplier(int v) {
  return v == 0 || (v >= 1 && v <= 32 && (v & (v - 1)) == 0);
}

// A sweep limit is an F-number the generator reached: the tone's keys, the
// cursor readout and the reference sweep keep it within the chip's range.
bool f_number(int v) {
  return v >= 0 && v <= kMaxFNumber;
}

// The store holds sweeps of its limits only (marking another limit empties
// it), or the oscilloscope's last capture, which keeps the limits it found.
constexpr int kScopeCapture = 450;

bool points_fit(int points, int start, int stop) {
  return points == kScopeCapture || points <= most_points(start, stop);
}

}  // namespace

int parse_measurement(const unsigned char* bytes, std::size_t count, Measurement* m,
                      const char** why) {
  const char* wrong = nullptr;
  if (count != kFileBytes)
    wrong = "not 7012 bytes long";
  else if ((get16(bytes) & 0xFFFF) != kMagic)
    wrong = "no measurement file mark";
  else if (get16(bytes + 2) < 0 || get16(bytes + 2) > kColumns)
    wrong = "sweep count out of range";
  else if (get16(bytes + 4) < 1 || get16(bytes + 4) > kMostPoints)
    wrong = "point count out of range";
  else if (!stored_multiplier(get16(bytes + 6)))
    wrong = "no multiplier of the generator";
  else if (!f_number(get16(bytes + 8)) || !f_number(get16(bytes + 10)))
    wrong = "sweep limit out of range";
  else if (!points_fit(get16(bytes + 4), get16(bytes + 10), get16(bytes + 8)))
    wrong = "more points than its sweep limits hold";
  if (wrong != nullptr) {
    if (why != nullptr) *why = wrong;
    return 0;
  }
  m->columns = get16(bytes + 2);
  m->points = get16(bytes + 4);
  // The file keeps the multiplier truncated: 0 can only be 0.5, which a
  // factor of 0 (every frequency read as 0 Hz) would not bring back.
  const int multiplier = get16(bytes + 6);
  m->multiplier = multiplier == 0 ? 0.5f : static_cast<float>(multiplier);
  m->swstop = get16(bytes + 8);
  m->swstart = get16(bytes + 10);
  std::memcpy(m->levels, bytes + kFileHeader, sizeof m->levels);
  return 1;
}

bool read_measurement(const std::string& path, Measurement* m, std::string* error) {
  // Any size is told from the right one by the first bytes: a larger file
  // is read no further than one byte past a measurement's.
  ReadableFile file(path, std::numeric_limits<std::uint64_t>::max());
  auto image = std::make_unique<unsigned char[]>(kFileBytes + 1);
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kFileBytes + 1));
  if (!file.read_at(0, {image.get(), got})) {
    if (error) *error = path + ": " + file.error();
    return false;
  }
  const char* why = "";
  if (!parse_measurement(image.get(), got, m, &why)) {
    if (error) *error = path + ": not a measurement file (" + why + ")";
    return false;
  }
  return true;
}

}  // namespace base
