// Measurement files come from outside: LOAD takes a file only when it is one
// the program could have written (7012 bytes, the magic 00h 1Ah, 0 to 7
// columns, a multiplier of 0.5 to 32 kept as 0, 1, 2, 4, ... 32, sweep limits
// of F-numbers 0 to 1023, 1 to 999 points and no more than a sweep between
// those limits leaves, or the oscilloscope's 450), and then every variable is
// the file's field; anything else changes nothing, and no input reads or
// writes out of bounds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/files.h"
#include "app/graph.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "pc/machine/machine.h"
#include "target.h"
#include "toolkit/wintk.h"

namespace {

constexpr char kName[] = "in.snv";

using fuzz::check;

int get16(const std::uint8_t* at) {
  return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

// The variables a file holds.
struct Graph {
  int grt, tel, swstart, swstop;
  float oc;
  std::array<unsigned char, sizeof app::gray> gray;

  static Graph now() {
    Graph g{app::grt, app::tel, app::swstart, app::swstop, app::oc, {}};
    std::memcpy(g.gray.data(), app::gray, sizeof app::gray);
    return g;
  }
  bool operator==(const Graph& o) const {
    return grt == o.grt && tel == o.tel && swstart == o.swstart && swstop == o.swstop &&
           std::memcmp(&oc, &o.oc, sizeof oc) == 0 && gray == o.gray;
  }
};

// A state no file of the fuzzer's is likely to repeat by chance.
void reset_graph() {
  app::grt = 3;
  app::tel = 451;
  app::oc = 16.0f;
  app::swstart = 200;
  app::swstop = 650;
  static const auto levels = [] {
    std::array<unsigned char, sizeof app::gray> made{};
    for (int i = 0; i < app::kPoints; ++i)
      for (int k = 0; k < app::kColumns; ++k)
        made[static_cast<std::size_t>(i * app::kColumns + k)] =
            static_cast<unsigned char>((i * 7 + k) * 31 % 251);
    return made;
  }();
  std::memcpy(app::gray, levels.data(), sizeof app::gray);
}

void put16le(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32le(std::string& s, unsigned v) {
  put16le(s, v & 0xFFFF);
  put16le(s, v >> 16);
}

// A moment of 8-bit silence for the digitizer to read from: the loopback
// through the device under test would render the line out for every
// millisecond of the notice's delays.
std::string silence_wav() {
  const std::string path = fuzz::scratch_dir() + "/silence.wav";
  constexpr unsigned kSamples = 64;
  std::string w = "RIFF";
  put32le(w, 36 + kSamples);
  w += "WAVEfmt ";
  put32le(w, 16);
  put16le(w, 1);
  put16le(w, 1);
  put32le(w, 22050);
  put32le(w, 22050);
  put16le(w, 1);
  put16le(w, 8);
  w += "data";
  put32le(w, kSamples);
  w.append(kSamples, '\x80');
  if (!fuzz::write_file(path, reinterpret_cast<const std::uint8_t*>(w.data()), w.size()))
    std::abort();
  return path;
}

// One machine with the program's windows for the whole run: a new one would
// take most of each input's time. The error notice only adds to its pane and
// closes its window again. LOAD opens its name in the current directory,
// which is the target's own only around the call: libFuzzer reads the
// corpus by the paths it was given, relative ones too.
struct Started {
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.headless = true;
    // The notice's beeps need no chip to sound on.
    c.fm = false;
    c.output = "none";
    c.input = silence_wav();
    return c;
  }
  Started() : machine(config()), current(machine) {
    home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0) std::abort();
    toolkit::restart_toolkit();
    toolkit::xv_init(0, 9);
    app::init_sound();
    app::build_windows();
    toolkit::open_window(app::frame1);
  }
  pc::Machine machine;
  pc::CurrentMachine current;
  int home = -1;
};

Started& started() {
  static Started* const s = new Started;
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Started& s = started();
  if (!fuzz::write_file(fuzz::scratch_dir() + "/" + kName, data, size)) return 0;

  reset_graph();
  const Graph before = Graph::now();
  std::snprintf(app::BUF, sizeof app::BUF, "%s", kName);
  if (chdir(fuzz::scratch_dir().c_str()) != 0) std::abort();
  const int loaded = app::LOAD();
  if (fchdir(s.home) != 0) std::abort();

  const auto f_number = [](int v) { return v >= 0 && v <= 1023; };
  const int m = size >= 8 ? get16(data + 6) : -1;
  const int tel = size >= 6 ? get16(data + 4) : -1;
  const bool valid = size == static_cast<std::size_t>(app::kFileBytes) && data[0] == 0x00 &&
                     data[1] == 0x1A && get16(data + 2) >= 0 && get16(data + 2) <= 7 &&
                     tel >= 1 && tel <= 999 &&
                     (m == 0 || m == 1 || m == 2 || m == 4 || m == 8 || m == 16 || m == 32) &&
                     f_number(get16(data + 8)) && f_number(get16(data + 10)) &&
                     (tel == 450 || tel <= app::most_points(get16(data + 10), get16(data + 8)));
  check(loaded == (valid ? 1 : 0));
  if (!valid) {
    check(Graph::now() == before);
    return 0;
  }
  check(app::grt == get16(data + 2));
  check(app::tel == get16(data + 4));
  // The file keeps 0.5 as 0, the only multiplier it truncates to that.
  const int multiplier = get16(data + 6);
  check(app::oc == (multiplier == 0 ? 0.5f : static_cast<float>(multiplier)));
  check(app::swstop == get16(data + 8));
  check(app::swstart == get16(data + 10));
  check(std::memcmp(app::gray, data + 12, sizeof app::gray) == 0);
  return 0;
}
