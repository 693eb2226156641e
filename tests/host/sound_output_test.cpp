// The sound output's ring between the main thread and the audio callback,
// and the factory's answer when there is no device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "base/sample_ring.h"
#include "e2e/run.h"
#include "host/sdl_audio.h"

namespace {

TEST(SampleRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
  base::SampleRing ring(8);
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
  base::SampleRing ring(64);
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

// Each test on the SDL audio driver it names, with the caller's driver and
// the disk driver's file put back after; the disk driver's device writes
// each buffer it plays to a file, whose length counts its callbacks.
class SdlAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
      if (const char* before = std::getenv(name)) saved_.emplace_back(name, before);
    char path[] = "/tmp/sonovia-sdl-audio-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    file_ = path;
  }
  void TearDown() override {
    out.reset();
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
      unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    std::remove(file_.c_str());
  }
  // The output on the disk driver, at its own pace (a sleep a buffer).
  void open_disk() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    out = host::open_sdl_audio();
    ASSERT_NE(out, nullptr);
  }
  std::uintmax_t written() const {
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(file_, ec);
    return ec ? 0 : n;
  }
  // Waits until the device has called back, whole, at least once since now:
  // its file has grown by more than what the C library may hold back (8 KB
  // at most) and two of its buffers (a kilobyte each).
  testing::AssertionResult called_back() const {
    const std::uintmax_t at = written() + 16 * 1024;
    return e2e::wait_until("the device's callbacks, by its file's length",
                           [&] { return written() >= at; });
  }
  // Waits until the device has taken at least `samples`.
  testing::AssertionResult played(std::uint64_t samples) const {
    return e2e::wait_until(std::to_string(samples) + " samples played",
                           [&] { return host::sound_output_stats(*out).played >= samples; });
  }

  std::unique_ptr<host::SoundOutput> out;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
  std::string file_;
};

TEST_F(SdlAudio, NoDeviceSaysTheToneIsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::open_sdl_audio(), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the tone is silent"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line";
}

// Silence keeps a playing device's ring at its level but never starts a dry
// one; a ring that runs dry after the line out fell silent is no underrun,
// after a sound it is. Each claim waits for the device to have called back
// since, so that it had the chance to break it.
TEST_F(SdlAudio, SilenceIsPlayedOnlyAfterASound) {
  open_disk();
  out->push_silence(20000);
  ASSERT_TRUE(called_back());
  EXPECT_EQ(host::sound_output_stats(*out).played, 0u) << "a dry ring stays dry";
  EXPECT_EQ(host::sound_output_stats(*out).queued, 0u);

  // Under the level that starts the device, it waits in the ring until the
  // line out falls silent and the silence pads it: the device then starts
  // with the line out already silent, whenever it calls back.
  const std::size_t start = host::sound_output_stats(*out).start_level;
  const std::vector<std::int16_t> sound(start - 100, 1000);
  out->push(sound.data(), sound.size());
  out->push_silence(20000);
  ASSERT_TRUE(played(start));
  ASSERT_TRUE(called_back());
  EXPECT_EQ(host::sound_output_stats(*out).queued, 0u) << "dry";
  EXPECT_EQ(host::sound_output_stats(*out).underruns, 0u);

  // Over the level that starts the device, under the one that skips.
  const std::vector<std::int16_t> tone(start + 100, 1000);
  out->push(tone.data(), tone.size());
  ASSERT_TRUE(played(start + tone.size()));
  ASSERT_TRUE(called_back());
  EXPECT_EQ(host::sound_output_stats(*out).underruns, 1u) << "the sound broke off";
}

// The ring's level as the producer sees it: a sound under the level that
// starts the device waits in the ring, and silence pads it to that level.
TEST_F(SdlAudio, QueuedIsTheRingsLevel) {
  open_disk();
  const std::vector<std::int16_t> blip(100, 1000);
  out->push(blip.data(), blip.size());
  ASSERT_TRUE(called_back());
  EXPECT_EQ(host::sound_output_stats(*out).queued, blip.size()) << "too little to start";
  out->push_silence(20000);
  ASSERT_TRUE(played(1));
  EXPECT_LE(host::sound_output_stats(*out).queued, host::sound_output_stats(*out).start_level - 64)
      << "one chunk taken at least";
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

// A tone the device pulls whose clock wanders against the device's by
// `wander` either way, over `period` seconds, as a sound card's clock runs
// off the host's. Its time is the device's own, each callback `buffer`
// seconds of it: the pulls of one callback end with one that fills less
// than its room. So the ring's level at each callback follows from the
// callbacks alone, however late a loaded machine makes them.
class WanderingSource final : public host::SoundSource {
 public:
  WanderingSource(double wander, double period, double buffer)
      : wander_(wander), period_(period), buffer_(buffer) {}
  std::size_t pull(std::int16_t* out, std::size_t room, bool* quiet) override {
    constexpr double kTwoPi = 6.283185307179586;
    if (callback_over_) callbacks_.fetch_add(1);
    const double t = static_cast<double>(callbacks_.load()) * buffer_;
    // The clock's time: t plus the integral of wander * sin.
    const double own = t + wander_ * period_ / kTwoPi * (1 - std::cos(kTwoPi * t / period_));
    const auto due = static_cast<std::uint64_t>(std::max(0.0, own * host::kSampleRate - 100.0));
    const std::size_t n = std::min<std::uint64_t>(room, due - std::min(due, made_));
    for (std::size_t i = 0; i < n; ++i, ++made_)
      out[i] = static_cast<std::int16_t>(8000 * std::sin(made_ * 0.06));
    callback_over_ = n < room || room == 0;
    *quiet = false;
    return n;
  }
  std::uint64_t callbacks() const { return callbacks_.load(); }

 private:
  double wander_, period_, buffer_;
  std::uint64_t made_ = 0;
  bool callback_over_ = true;
  std::atomic<std::uint64_t> callbacks_{0};
};

// A ring about to run dry is stretched over the callback instead, a little
// lower in pitch for its few milliseconds, and never breaks off. The tone
// runs up to 5 % ahead of the device and back each second: its lead goes
// over the level that skips, so each return takes the ring some 350 samples
// under a callback's worth, at no more than 5 % a callback, which a stretch
// makes up (a ring without the stretch runs dry there). The run ends after
// 250 callbacks of 10 ms, as the output asks for them, long before the
// output could take the device's pace by the wall clock (two windows of 2
// s), which this clock does not follow.
TEST_F(DummyAudio, AWanderingClockNeverRunsTheRingDry) {
  const double buffer = 480.0 / host::sound_output_stats(*out).device_rate;
  WanderingSource tone(0.05, 1.0, buffer);
  ASSERT_TRUE(out->set_source(&tone));
  const testing::AssertionResult ran =
      e2e::wait_until("250 of the device's callbacks", [&] { return tone.callbacks() >= 250; });
  out->set_source(nullptr);
  ASSERT_TRUE(ran);
  const host::SoundOutputStats s = host::sound_output_stats(*out);
  EXPECT_NEAR(static_cast<double>(s.played) / static_cast<double>(tone.callbacks()),
              buffer * host::kSampleRate, 0.02 * buffer * host::kSampleRate)
      << "the device takes 10 ms a callback";
  EXPECT_GT(s.stretched, 0u) << "the ring came near dry";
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
    // Pushed, what is due waits while the ring holds three times the level
    // that starts it, far over the level that skips: a thread held up on a
    // loaded machine would otherwise come back to a burst that fills the
    // ring, and what a full ring drops is no skip.
    const std::size_t most = 3 * host::sound_output_stats(*out).start_level;
    std::vector<std::int16_t> feed;
    int due_to = 1, next = 1;  // the ramp's values due by now, and pushed
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < kFeeds; ++i) {
      due_to += kPerFeed;
      const std::size_t level = host::sound_output_stats(*out).queued;
      feed.resize(std::min<std::size_t>(due_to - next, most - std::min(most, level)));
      for (auto& s : feed) s = static_cast<std::int16_t>(next++);
      if (!GetParam().pulled) out->push(feed.data(), feed.size());
      due += std::chrono::milliseconds(kFeedMs);
      std::this_thread::sleep_until(due);
    }
    if (GetParam().pulled) out->set_source(nullptr);
    EXPECT_GT(host::sound_output_stats(*out).played, 0u);
    EXPECT_EQ(host::sound_output_stats(*out).dropped, 0u) << "the ring was never full";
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
