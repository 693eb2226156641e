// A fresh machine with the toolkit started on it, and screen probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/event.h"
#include "input/mickey.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace test {

// Gives each test its own headless machine, makes it current and only then starts the toolkit on
// it. Input helpers post events straight to the machine's keyboard, and the pixel helpers read its
// screen, so tests bypass the toolkit at both ends. The machine is built from config, by default
// with a mouse.
inline pc::MachineConfig config(bool mouse, std::size_t heap = 8u << 20) {
  pc::MachineConfig c;
  c.headless = true;
  c.mouse = mouse;
  c.heap_bytes = heap;
  return c;
}

class Toolkit : public ::testing::Test {
 protected:
  explicit Toolkit(bool mouse = true, std::size_t heap = 8u << 20)
      : machine(config(mouse, heap)), current(machine) {
    toolkit::restart_toolkit();
    toolkit::xv_init(0, 9);
  }

  // A closed frame at (x, y) with extents dx, dy.
  toolkit::Xv_opaque frame_at(int x, int y, int dx, int dy, const char* label = "") {
    toolkit::Xv_opaque f = toolkit::xv_create(toolkit::frame);
    f->x = x;
    f->y = y;
    f->dx = dx;
    f->dy = dy;
    std::snprintf(f->xv_label, sizeof f->xv_label, "%s", label);
    return f;
  }

  // Returns a copy, so a picture taken before an action stays unchanged for comparison afterwards.
  std::vector<std::uint8_t> screen() {
    const std::uint8_t* p = machine.screen().pixels();
    return {p, p + pc::Screen::kWidth * pc::Screen::kHeight};
  }
  int pixel(int x, int y) { return machine.screen().pixel(x, y); }
  // Both corners are included: y1 equal to y2 counts one row.
  int count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
  }
  void key(const base::KeyStroke& k) { machine.keyboard().on_event(k); }
  void lock(base::LockKey which, bool on) {
    machine.keyboard().on_event(base::LockChange{which, on});
  }

  // Declared before `current`, which is built from it and must be destroyed first.
  pc::Machine machine;
  pc::CurrentMachine current;
};

}  // namespace test
