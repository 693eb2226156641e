// What the fuzz targets share: the check that stops a run on a finding, the
// small headless machine the program runs on, and a directory of the run's
// own for the files they hand it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/machine/machine_config.h"

namespace fuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Headless, with a far heap of 1 MiB.
inline pc::MachineConfig small_machine() {
  pc::MachineConfig c;
  c.headless = true;
  c.heap_bytes = 1u << 20;
  return c;
}

// Made on first use, in memory where there is a tmpfs (rewriting a file on
// a disk can flush it to the disk each time), and removed with what it holds
// when the run ends. The name outlives the static destructors, which run
// before that.
inline const std::string& scratch_dir() {
  static const std::string* const dir = [] {
    std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    name += "/sonovia-fuzz-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    auto* kept = new std::string(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return kept;
  }();
  return *dir;
}

// `size` bytes as the file at `path`; false when they could not be written whole.
inline bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

}  // namespace fuzz
