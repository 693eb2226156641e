// What the tests of a run's files share: a small WAV for --input, what a file
// holds, the names in a folder; and, for runs under an address-space limit,
// the least one the program starts in.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/run.h"

namespace e2e {

// A second of a mono 16-bit WAV at 44.1 kHz, all silence.
inline std::string small_wav() {
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  const std::uint32_t data = 2 * 44100;
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) +
         le(2 * 44100, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// AddressSanitizer reserves more address space than any limit these tests set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr rlim_t kMiB = 1 << 20;

// The smallest address space limit, in steps of 2 MiB up to 256 MiB, that
// the program starts under (its libraries set themselves up before its
// main, and some of them crash when they cannot); 0 for none.
inline rlim_t smallest_start_mib() {
  for (rlim_t mib = 8; mib <= 256; mib += 2) {
    RunOptions o;
    o.limits = {{RLIMIT_AS, mib * kMiB}};
    if (run({"--version"}, o).status == 0) return mib;
  }
  return 0;
}

}  // namespace e2e
