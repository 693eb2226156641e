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

}  // namespace probe
