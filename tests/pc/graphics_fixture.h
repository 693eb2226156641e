// A fresh machine in graphics mode per test, with probes of its screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/display/graphics.h"
#include "pc/machine/machine.h"

namespace graphics_test {

class GraphicsTest : public ::testing::Test {
 protected:
  GraphicsTest() : current_(machine_) {
    int driver = pc::DETECT, mode = 0;
    pc::initgraph(&driver, &mode, nullptr);
  }

  // Screen coordinates, whatever the viewport.
  int at(int x, int y) { return machine_.screen().pixel(x, y); }
  // Pixels of `colour` in the screen rectangle, corners inclusive.
  int count(int left, int top, int right, int bottom, int colour) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += at(x, y) == colour;
    return n;
  }
  int count_all(int colour) { return count(0, 0, pc::getmaxx(), pc::getmaxy(), colour); }
  std::vector<std::uint8_t> snapshot() {
    const std::uint8_t* p = machine_.screen().pixels();
    return {p, p + pc::Screen::kWidth * pc::Screen::kHeight};
  }
  // A busy picture: every colour, no two neighbours alike in most places.
  void scribble(unsigned seed = 1) {
    std::uint8_t* p = machine_.screen().pixels();
    for (int i = 0; i < pc::Screen::kWidth * pc::Screen::kHeight; ++i) {
      seed = seed * 1103515245u + 12345u;
      p[i] = static_cast<std::uint8_t>((seed >> 16) & 15);
    }
  }

  pc::Machine machine_;
  pc::CurrentMachine current_;
};

}  // namespace graphics_test
