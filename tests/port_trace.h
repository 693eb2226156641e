// Reading a `--trace-ports` file: every port write with its device time,
// and the FM chip's register writes (index at 388h, then value at 389h).
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace probe {

struct PortWrite {
  long time_us = 0;
  int port = 0, value = 0;
};

struct RegWrite {
  long time_us = 0;
  int reg = 0, value = 0;
  bool operator==(const RegWrite& o) const { return reg == o.reg && value == o.value; }
};

struct PortTrace {
  std::vector<PortWrite> writes;
  std::vector<RegWrite> regs;

  // The register writes to `reg`, in order.
  std::vector<RegWrite> to(int reg) const {
    std::vector<RegWrite> v;
    for (const RegWrite& w : regs)
      if (w.reg == reg) v.push_back(w);
    return v;
  }
  // The reset of the program's end: the last write of BDh, which only a
  // reset writes; -1 without one.
  long stop_us() const {
    const std::vector<RegWrite> resets = to(0xBD);
    return resets.size() < 2 ? -1 : resets.back().time_us;
  }
  // What the chip's registers hold after the writes before `until_us`.
  std::map<int, int> chip(long until_us = -1) const {
    std::map<int, int> c;
    for (const RegWrite& w : regs)
      if (until_us < 0 || w.time_us < until_us) c[w.reg] = w.value;
    return c;
  }
};

inline PortTrace read_trace(const std::string& path) {
  PortTrace t;
  std::ifstream in(path);
  std::string line;
  int index = -1;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    PortWrite w;
    ls >> w.time_us >> std::hex >> w.port >> w.value;
    t.writes.push_back(w);
    if (w.port == 0x388) index = w.value;
    if (w.port == 0x389) t.regs.push_back({w.time_us, index, w.value});
  }
  return t;
}

// Voice 1's F-number and block as the chip last got them before the stop.
struct Voice {
  int fnumber = -1, block = -1;
  bool keyed = false;
};

inline Voice voice1(const probe::PortTrace& t) {
  const long stop = t.stop_us();
  std::map<int, int> chip = t.chip(stop);
  // While keyed off the chip's B0h holds 0: take the block and high bits
  // from the last write that carried them.
  int hi = 0;
  for (const RegWrite& w : t.to(0xB0))
    if (w.value != 0 && (stop < 0 || w.time_us < stop)) hi = w.value;
  return {chip[0xA0] | (hi & 3) << 8, (hi >> 2) & 7, (chip[0xB0] & 0x20) != 0};
}

// How often the error notice's pitch was keyed on: F-number 476 in block 5,
// two beeps a notice.
inline int error_beeps(const PortTrace& t) {
  int low = 0, beeps = 0;
  bool keyed = false;
  for (const RegWrite& w : t.regs) {
    if (w.reg == 0xA0) low = w.value;
    if (w.reg != 0xB0) continue;
    const bool on = (w.value & 0x20) != 0;
    if (on && !keyed && ((w.value >> 2) & 7) == 5 && (low | (w.value & 3) << 8) == 476) ++beeps;
    keyed = on;
  }
  return beeps;
}

}  // namespace probe
