// The SDL capture on SDL's dummy driver, which records silence: the sound
// arrives converted to mono 16-bit, and a wait returns once it is there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/sdl_capture.h"

namespace {

TEST(SdlCaptureTest, DeliversTheDevicesSoundAfterAWait) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<host::SoundInput> capture = host::open_sdl_capture();
  if (!capture) GTEST_SKIP() << "this SDL has no dummy capture";
  std::int16_t samples[4096];
  std::size_t total = 0;
  while (total < 2000) {
    ASSERT_TRUE(capture->wait());
    const std::size_t n = capture->take(samples, std::size(samples));
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(samples[i], 0);
    total += n;
  }
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlCaptureTest, NoDeviceGivesNull) {
  setenv("SDL_AUDIODRIVER", "disk", 1);  // the disk driver has no capture
  EXPECT_EQ(host::open_sdl_capture(), nullptr);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
