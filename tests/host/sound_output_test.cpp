// The sound output's ring between the main thread and the audio callback,
// and the factory's answer when there is no device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  const std::vector<std::int16_t> tone(host::sound_output_stats(*out).start_level + 100, 1000);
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
  EXPECT_LE(host::sound_output_stats(*out).queued, host::sound_output_stats(*out).start_level - 64)
      << "one chunk taken at least";
}

// A tone the device pulls whose clock wanders against the device's by
// `wander` either way, over `period` seconds: as SDL's dummy driver, which
// paces itself by a sleep a buffer, wanders against the host's clock by a
// per cent and more as the host's load changes.
class WanderingSource final : public host::SoundSource {
 public:
  WanderingSource(double wander, double period) : wander_(wander), period_(period) {}
  std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet) override {
    constexpr double kTwoPi = 6.283185307179586;
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // The clock's time: t plus the integral of wander * sin.
    const double own = t + wander_ * period_ / kTwoPi * (1 - std::cos(kTwoPi * t / period_));
    const auto due = static_cast<std::uint64_t>(std::max(0.0, own * host::kSampleRate - 100.0));
    const std::size_t n = std::min<std::uint64_t>(room, due - std::min(due, made_));
    for (std::size_t i = 0; i < n; ++i, ++made_)
      out[i] = static_cast<std::int16_t>(8000 * std::sin(made_ * 0.06));
    *quiet = false;
    return n;
  }

 private:
  double wander_, period_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::uint64_t made_ = 0;
};

// A ring about to run dry is stretched over the callback instead, a little
// lower in pitch for its few milliseconds, and never breaks off. (A ring
// without the stretch ran dry two or three times in these ten seconds on a
// quiet machine; on a loaded one the dummy driver's own wander may happen
// to cancel the source's.)
TEST_F(DummyAudio, AWanderingClockNeverRunsTheRingDry) {
  WanderingSource tone(0.01, 2.0);
  ASSERT_TRUE(out->set_source(&tone));
  std::this_thread::sleep_for(std::chrono::seconds(10));
  out->set_source(nullptr);
  const host::SoundOutputStats s = host::sound_output_stats(*out);
  EXPECT_GT(s.played, 9u * host::kSampleRate);
  EXPECT_EQ(s.underruns, 0u);
}

// SDL's disk driver writes what the device takes to a file, and paces
// itself by a delay a buffer: left alone it runs a few per cent slow, and a
// shorter delay makes it run fast. A ramp at the line out's rate in real
// time, pushed by the main thread or pulled by the device's own, must come
// out as a ramp: the ring's skips (a slow device) and waits (a fast one) may
// leave out or hold back samples, but never play one out of its place.
struct DiskCase {
  const char* name;
  const char* delay_ms;  // empty: the driver's own pace
  bool pulled;
};

void PrintTo(const DiskCase& c, std::ostream* os) {
  *os << c.name;
}

// The ramp as a source the device pulls: what is due by the wall clock, less
// a lag, as the line out renders it.
class RampSource final : public host::SoundSource {
 public:
  explicit RampSource(std::size_t total) : total_(total) {}
  std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet) override {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const auto due = static_cast<std::size_t>(
        std::clamp(elapsed * host::kSampleRate - 100.0, 0.0, static_cast<double>(total_)));
    const std::size_t n = std::min(room, due - std::min(due, made_));
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(++made_);
    *quiet = false;
    return n;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::size_t total_, made_ = 0;
};

class DiskAudio : public ::testing::TestWithParam<DiskCase> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sonovia-disk-audio-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    file_ = name;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    if (*GetParam().delay_ms != '\0') setenv("SDL_DISKAUDIODELAY", GetParam().delay_ms, 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::remove(file_.c_str());
  }
  std::vector<std::int16_t> played() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
  }
  std::string file_;
};

TEST_P(DiskAudio, EverySampleIsPlayedInItsPlace) {
  // 0.64 s of a ramp from 1 up: short of the samples' largest value, and
  // long enough for a slow device's ring to reach the level that skips.
  constexpr int kFeeds = 320, kFeedMs = 2;
  constexpr int kPerFeed = host::kSampleRate * kFeedMs / 1000;
  {
    auto out = host::open_sdl_audio();
    ASSERT_NE(out, nullptr);
    RampSource ramp(static_cast<std::size_t>(kFeeds) * kPerFeed);
    if (GetParam().pulled) {
      ASSERT_TRUE(out->set_source(&ramp));
    }
    std::vector<std::int16_t> feed(kPerFeed);
    int next = 1;
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < kFeeds; ++i) {
      for (auto& s : feed) s = static_cast<std::int16_t>(next++);
      if (!GetParam().pulled) out->push(feed.data(), feed.size());
      due += std::chrono::milliseconds(kFeedMs);
      std::this_thread::sleep_until(due);
    }
    if (GetParam().pulled) out->set_source(nullptr);
    EXPECT_GT(host::sound_output_stats(*out).played, 0u);
  }
  // Silence where the device found the ring dry, else the ramp, which goes
  // up by about one a sample (the device's rate is near the line out's)
  // and by a few more where samples were skipped or dropped.
  const std::vector<std::int16_t> samples = played();
  ASSERT_GT(samples.size(), 10000u);
  int previous = 0, backwards = 0, leaps = 0;
  for (const std::int16_t s : samples) {
    if (s == 0) continue;
    if (previous != 0 && s < previous) ++backwards;
    if (previous != 0 && s > previous + 12) ++leaps;
    previous = s;
  }
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(leaps, 0);
}

INSTANTIATE_TEST_SUITE_P(SlowAndFast, DiskAudio,
                         ::testing::Values(DiskCase{"slow", "", false},
                                           DiskCase{"fast", "4", false},
                                           DiskCase{"pulled_slow", "", true},
                                           DiskCase{"pulled_fast", "4", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
