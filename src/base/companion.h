// The companion file NAME.json beside a measurement file NAME.snv: the
// full-resolution detector's reading of every stored point, which the
// 8-bit levels of the .snv cannot hold. It names the .snv it belongs to by
// the SHA-256 of that file's bytes, so a companion left from an earlier save
// (or another program's NAME.json) is told apart and ignored.
//
// JSON, UTF-8, keys in this order (docs/companion.schema.json):
//
//   {
//     "format": "sonovia companion",
//     "version": 1,
//     "generator": "Sonovia 1.43",
//     "snv_sha256": "<64 lowercase hex digits>",
//     "sweeps": [[<point or null>, ...], ...],
//     "reference": [<point or null>, ...]
//   }
//
// a point an object of every PointReading field under its own name, an
// absent optional null; harmonics_db an array of four (harmonics 2 to 5).
// "version" is the format's major version: a reader refuses a later one, and
// ignores keys it does not know, which a later minor change may add.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/point_reading.h"

namespace base {

inline constexpr int kCompanionVersion = 1;
// The largest companion file read: seven sweeps and a reference of 1000
// points each write some 4 MiB at the most.
inline constexpr std::uint64_t kCompanionLimit = 16u << 20;

using SweepReadings = std::vector<std::optional<PointReading>>;

struct Companion {
  int version = kCompanionVersion;
  std::string generator;   // the program and version that wrote it
  std::string snv_sha256;  // of the .snv's bytes, lowercase hex
  // sweeps[c][p]: stored column c's point p (at most kColumns of at most
  // kPoints); none where the detector had no reading.
  std::vector<SweepReadings> sweeps;
  SweepReadings reference;  // the reference sweep's points, when one was run
};

// Empty when `companion` can be written and read back (the limits
// parse_companion holds to), else the first fault, as "sweeps[0][3].block:
// not 0 to 7".
std::string companion_fault(const Companion& companion);

// The file's text, for a companion without a fault: every number written so
// that it reads back to the same double.
std::string companion_json(const Companion& companion);

// The companion in `text`, or none with *why (when given) the reason in a
// few words. Never throws, whatever the text.
std::optional<Companion> parse_companion(std::string_view text, std::string* why = nullptr);

// NAME.snv (or .SNV, any case) -> NAME.json; any other path gets .json appended.
std::string companion_path(const std::string& snv_path);

// Writes the companion of the .snv at `snv_path` through replace_file.
// Empty on success, else why not in one line naming the file.
std::string write_companion(const std::string& snv_path, const Companion& companion);

// Why a companion was not taken. kMissing is the usual case of a .snv
// saved without one: a caller says nothing of it.
enum class CompanionFault { kNone, kMissing, kUnreadable, kBroken, kStale };

// Reads the companion of the .snv at `snv_path` (at most kCompanionLimit
// bytes), whose bytes are `snv_bytes`. False, with *out as it was, *why (when
// given) one line naming the file and *fault (when given) the kind, when
// there is none, it cannot be read, it is no companion, or its hash is not
// that of `snv_bytes` (stale: written for another save).
bool read_companion(const std::string& snv_path, std::span<const unsigned char> snv_bytes,
                    Companion* out, std::string* why = nullptr, CompanionFault* fault = nullptr);

// The companion of the measurement file at `snv_path`, its bytes read as
// read_measurement reads them. False when there is none to take: *warning
// stays empty for a .snv without one (the usual case, not worth a word),
// else says why in one line naming the file.
bool read_companion_beside(const std::string& snv_path, Companion* out, std::string* warning);

}  // namespace base
