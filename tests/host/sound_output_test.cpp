// The sound output's ring between the main thread and the audio callback,
// and the factory's answer when there is no device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "host/sample_ring.h"
#include "host/sdl_audio.h"

namespace {

TEST(SampleRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
  host::SampleRing ring(8);
  std::vector<std::int16_t> in(6), out(8);
  std::iota(in.begin(), in.end(), 1);
  EXPECT_EQ(ring.push(in.data(), 6), 6u);
  EXPECT_EQ(ring.pop(out.data(), 4), 4u);
  EXPECT_EQ(ring.push(in.data(), 6), 6u) << "wraps";
  EXPECT_EQ(ring.push(in.data(), 6), 0u) << "full";
  EXPECT_EQ(ring.size(), 8u);
  EXPECT_EQ(ring.pop(out.data(), 8), 8u);
  EXPECT_EQ(out, (std::vector<std::int16_t>{5, 6, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ring.pop(out.data(), 8), 0u) << "empty";
}

TEST(SampleRing, OneProducerOneConsumerLoseNothing) {
  host::SampleRing ring(64);
  constexpr int kTotal = 200000;
  int wrong = 0;
  std::thread consumer([&] {
    std::int16_t buf[16];
    int expect = 0;
    while (expect < kTotal) {
      const std::size_t n = ring.pop(buf, 16);
      for (std::size_t i = 0; i < n; ++i, ++expect)
        if (buf[i] != static_cast<std::int16_t>(expect)) ++wrong;
    }
  });
  int next = 0;
  while (next < kTotal) {
    std::int16_t buf[16];
    const int n = std::min(16, kTotal - next);
    for (int i = 0; i < n; ++i) buf[i] = static_cast<std::int16_t>(next + i);
    next += static_cast<int>(ring.push(buf, static_cast<std::size_t>(n)));
  }
  consumer.join();
  EXPECT_EQ(wrong, 0);
}

TEST(SdlAudio, NoDeviceSaysTheToneIsSilent) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::open_sdl_audio(), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the tone is silent"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line";
  if (before) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
}

// A sound output on SDL's dummy driver, which plays in real time to nowhere.
class DummyAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    out = host::open_sdl_audio();
    ASSERT_NE(out, nullptr);
  }
  void TearDown() override {
    out.reset();
    unsetenv("SDL_AUDIODRIVER");
  }
  std::unique_ptr<host::SoundOutput> out;
};

TEST_F(DummyAudio, DummyDeviceOpensAndCloses) {
  const std::vector<std::int16_t> tone(4096, 1000);
  out->push(tone.data(), tone.size());
  EXPECT_GT(host::sound_output_stats(*out).device_rate, 0);
}

// Waits (boundedly) until the device has taken at least `samples`.
bool played(const host::SoundOutput& out, std::uint64_t samples) {
  for (int i = 0; i < 400; ++i) {
    if (host::sound_output_stats(out).played >= samples) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Silence keeps a playing device's ring at its level but never starts a dry
// one; a ring that runs dry after the line out fell silent is no underrun,
// after a sound it is.
TEST_F(DummyAudio, SilenceIsPlayedOnlyAfterASound) {
  out->push_silence(20000);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(host::sound_output_stats(*out).played, 0u) << "a dry ring stays dry";
  EXPECT_EQ(host::sound_output_stats(*out).queued, 0u);

  // Over the level that starts the device, under the one that skips.
  const std::vector<std::int16_t> tone(800, 1000);
  out->push(tone.data(), tone.size());
  out->push_silence(0);
  ASSERT_TRUE(played(*out, tone.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(host::sound_output_stats(*out).underruns, 0u);

  out->push(tone.data(), tone.size());
  ASSERT_TRUE(played(*out, 2 * tone.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(host::sound_output_stats(*out).underruns, 1u) << "the sound broke off";
}

// The ring's level as the producer sees it: a sound under the level that
// starts the device waits in the ring, and silence pads it to that level.
TEST_F(DummyAudio, QueuedIsTheRingsLevel) {
  const std::vector<std::int16_t> blip(100, 1000);
  out->push(blip.data(), blip.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(host::sound_output_stats(*out).queued, blip.size()) << "too little to start";
  out->push_silence(20000);
  ASSERT_TRUE(played(*out, 1));
  EXPECT_LE(host::sound_output_stats(*out).queued, 640u - 64u) << "one chunk taken at least";
}

}  // namespace
