// The measuring chain end to end: the FM chip's start-up tone, through the
// loopback and the device under test, read by direct sampling at the DSP.
#include <gtest/gtest.h>

#include "app/sonovia.h"
#include "fm/fmdrv.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

int dsp_sample() {
  while (pc::inportb(0x22C) & 0x80) {
  }
  pc::outportb(0x22C, 0x20);
  while (!(pc::inportb(0x22E) & 0x80)) {
  }
  return pc::inportb(0x22A);
}

int peak_level(const char* dut, int samples) {
  pc::MachineConfig config;
  config.headless = true;
  config.dut = dut;
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  app::FR = 577;
  app::set = 2;
  app::init_sound();
  fm::KeyOn(1);
  pc::delay(100);
  int level = 0;
  for (int i = 0; i < samples; ++i) level = std::max(level, dsp_sample());
  return level;
}

TEST(Loopback, TheStartUpToneReadsNear228ThroughAFlatChain) {
  EXPECT_NEAR(peak_level("flat", 300), 228, 3);
}

TEST(Loopback, TheDeviceUnderTestShapesTheLevel) {
  // The tone is 437.7 Hz: a low-pass far below it nearly silences it, one far
  // above passes it; 6 dB of loss halves the swing above the zero level.
  EXPECT_LT(peak_level("lowpass:50", 300), 140);
  EXPECT_NEAR(peak_level("lowpass:10000", 300), 228, 4);
  EXPECT_NEAR(peak_level("gain:-6", 300), 128 + 50, 4);
}

TEST(Loopback, SilenceReadsTheZeroLevel) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  app::init_sound();
  pc::delay(10);
  int lo = 255, hi = 0;
  for (int i = 0; i < 200; ++i) {
    const int s = dsp_sample();
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  EXPECT_EQ(lo, 128);
  EXPECT_EQ(hi, 128);
}

}  // namespace
