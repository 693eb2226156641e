// The line out pulled by a sound device on its own thread: every sample is
// rendered once, whichever thread gets there first, so the sinks hear what a
// line out that nobody pulls renders, and the device plays the same samples;
// the device's thread never allocates, even when the main thread is held up;
// and the machine's sound starts with a device that pulls at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run.h"
#include "pc/bus/port_bus.h"
#include "pc/machine/machine_config.h"
#include "pc/sound/audio.h"
#include "pc/sound/line_out.h"
#include "thread_allocations.h"

namespace {

// Device time that the test moves on, which the device's thread may read.
class SteppedClock final : public pc::Clock {
 public:
  pc::Nanos now() override { return t_.load(); }
  void spend(pc::Nanos d) override { t_ += d; }
  void wait_until(pc::Nanos t) override {
    if (t > t_.load()) t_.store(t);
  }
  bool real_time() const override { return true; }
  pc::Nanos wall() const override { return t_.load(); }

 private:
  std::atomic<pc::Nanos> t_{0};
};

struct Capture final : pc::SampleSink {
  void consume(std::int64_t first, const std::int16_t* p, std::size_t n) override {
    if (first != next) gaps = true;
    next = first + static_cast<std::int64_t>(n);
    samples.insert(samples.end(), p, p + n);
  }
  void silence(std::int64_t first, std::size_t n) override {
    if (first != next) gaps = true;
    next = first + static_cast<std::int64_t>(n);
    samples.insert(samples.end(), n, 0);
  }
  std::vector<std::int16_t> samples;
  std::int64_t next = 0;
  bool gaps = false;
};

// Voice 1 keyed on with a tone that starts at once and holds.
template <class Write>
void key_on_tone(Write w) {
  w(0x20, 0x01);
  w(0x23, 0x01);
  w(0x40, 0x10);
  w(0x43, 0x00);
  w(0x60, 0xF0);
  w(0x63, 0xF0);
  w(0x80, 0x00);
  w(0x83, 0x00);
  w(0xA0, 0x41);
  w(0xB0, 0x2A);
}

// The tone keyed on at 10 ms, its pitch moved every 37 ms.
struct Writes {
  static void at(int ms, pc::LineOut& out, pc::Nanos t) {
    auto w = [&](std::uint8_t r, std::uint8_t v) { out.register_written(t, r, v); };
    if (ms == 10) {
      key_on_tone(w);
    } else if (ms > 10 && ms % 37 == 0) {
      w(0xA0, static_cast<std::uint8_t>(ms * 7));
      w(0xB0, 0x2A);
    }
  }
};

class LineOutPull : public ::testing::Test {
 protected:
  LineOutPull() {
    pulled.add_sink(pulled_sink);
    plain.add_sink(plain_sink);
    pulled.set_pulled(true);
  }
  // Both line outs hear the same writes at the same device times; the
  // pulled one is rendered at the main thread's own, sparser points.
  void step(int ms) {
    clock_pulled.wait_until(ms * pc::kMillisecond);
    clock_plain.wait_until(ms * pc::kMillisecond);
    Writes::at(ms, pulled, clock_pulled.now());
    Writes::at(ms, plain, clock_plain.now());
    if (ms % 7 == 0) pulled.render_to(clock_pulled.now());
    plain.render_to(clock_plain.now());
  }
  // As a device's callback does, counting what its pulls allocate.
  void pull() {
    std::int16_t block[300];
    bool quiet = false;
    for (;;) {
      const std::uint64_t before = testing_support::allocations_on_this_thread();
      const std::size_t n = pulled.live_source().pull(block, std::size(block), &quiet);
      device_allocations += testing_support::allocations_on_this_thread() - before;
      if (n == 0) break;
      played.insert(played.end(), block, block + n);
    }
  }
  void finish(int ms) {
    pulled.render_to(ms * pc::kMillisecond);
    plain.render_to(ms * pc::kMillisecond);
    // The device takes what it has yet to play, as at the end of a run, up
    // to the same end.
    clock_pulled.wait_until(ms * pc::kMillisecond + pc::LineOut::kPullLag);
    pull();
  }
  void expect_same() {
    EXPECT_FALSE(pulled_sink.gaps);
    EXPECT_FALSE(plain_sink.gaps);
    ASSERT_EQ(pulled_sink.samples.size(), plain_sink.samples.size());
    EXPECT_TRUE(pulled_sink.samples == plain_sink.samples) << "the sinks heard another sound";
    // The device hears the line out from the tone's first sample on.
    const auto first = static_cast<std::size_t>(pc::LineOut::samples_before(10 * pc::kMillisecond));
    ASSERT_EQ(played.size(), plain_sink.samples.size() - first);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), plain_sink.samples.begin() + first))
        << "the device played another sound";
  }

  SteppedClock clock_pulled, clock_plain;
  pc::LineOut pulled{clock_pulled}, plain{clock_plain};
  Capture pulled_sink, plain_sink;
  std::vector<std::int16_t> played;
  std::uint64_t device_allocations = 0;
};

TEST_F(LineOutPull, PulledAndServedInTurnTheSoundIsTheSame) {
  for (int ms = 1; ms <= 400; ++ms) {
    step(ms);
    if (ms % 5 == 0) pull();
  }
  finish(400);
  expect_same();
}

// The device's thread pulls as it likes while the main thread writes and
// renders: still each sample once, in its place.
// A device keeps up with its line out, as a real one's callbacks do: the
// main thread goes on only once the device has pulled since its last 20 ms,
// however a loaded machine schedules the two.
TEST_F(LineOutPull, PulledFromAnotherThreadTheSoundIsTheSame) {
  std::atomic<bool> done{false};
  std::atomic<int> pulls{0};
  std::thread device([&] {
    while (!done.load()) {
      pull();
      ++pulls;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int ms = 1; ms <= 400; ++ms) {
    step(ms);
    if (ms % 20 == 0) {
      const int seen = pulls.load();
      ASSERT_TRUE(e2e::wait_until("the device's next pull", [&] { return pulls.load() > seen; }));
    }
  }
  done.store(true);
  device.join();
  finish(400);
  expect_same();
}

// The main thread held up (a slow disk, a stopped process) for twice what
// the device's backlog holds, while the device pulls a callback's worth at a
// time, so its samples fill the backlog first, or every millisecond, so its
// stretches do: the device's thread allocates nothing, it plays the sound
// in its place until the backlog is full and then runs dry, and the sinks
// hear every sample once the main thread is back.
struct StallCase {
  const char* name;
  int pull_every_ms;
};

const StallCase kStallCases[] = {{"samples_fill", 10}, {"stretches_fill", 1}};
void PrintTo(const StallCase& c, std::ostream* os) {
  *os << c.name;
}

class LineOutStall : public LineOutPull, public ::testing::WithParamInterface<StallCase> {};

TEST_P(LineOutStall, TheDeviceAllocatesNothingAndTheSinksMissNothing) {
  const int every = GetParam().pull_every_ms;
  int ms = 1;
  for (; ms <= 20; ++ms) {
    step(ms);
    pull();
  }
  const auto first = static_cast<std::size_t>(pc::LineOut::samples_before(10 * pc::kMillisecond));
  const std::size_t played_before = played.size();
  const int stall_end =
      ms + static_cast<int>(2 * pc::LineOut::kBacklogSamples * 1000 / pc::kLineOutRate);
  for (; ms <= stall_end; ++ms) {
    clock_pulled.wait_until(ms * pc::kMillisecond);
    if (ms % every == 0 || ms == stall_end) pull();
  }
  EXPECT_EQ(device_allocations, 0u);
  const std::size_t played_in_stall = played.size();
  EXPECT_GT(played_in_stall, played_before) << "the device stopped at once";
  EXPECT_LT(played_in_stall + first, static_cast<std::size_t>(pc::LineOut::samples_before(
                                         stall_end * pc::kMillisecond - pc::LineOut::kPullLag)))
      << "the device rendered the whole stall";
  for (; ms <= stall_end + 100; ++ms) {
    step(ms);
    if (ms % every == 0) pull();
  }
  finish(stall_end + 100);
  EXPECT_FALSE(pulled_sink.gaps);
  ASSERT_EQ(pulled_sink.samples.size(), plain_sink.samples.size());
  EXPECT_TRUE(pulled_sink.samples == plain_sink.samples) << "the sinks heard another sound";
  ASSERT_GE(plain_sink.samples.size(), first + played_in_stall);
  EXPECT_TRUE(std::equal(played.begin(), played.begin() + played_in_stall,
                         plain_sink.samples.begin() + first))
      << "the device played another sound";
}

INSTANTIATE_TEST_SUITE_P(LineOutPull, LineOutStall, ::testing::ValuesIn(kStallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sound device that pulls from its own thread as often as it can from the
// moment it is given a source, as SDL's callback thread may; its lock is the
// one SDL holds around a callback.
class EagerDevice final : public host::SoundOutput {
 public:
  EagerDevice() : thread_([this] { run(); }) {}
  EagerDevice(const EagerDevice&) = delete;
  EagerDevice& operator=(const EagerDevice&) = delete;
  ~EagerDevice() override {
    stop_.store(true);
    thread_.join();
  }

  void push(const std::int16_t*, std::size_t) override {}
  void push_silence(std::size_t) override {}
  std::uint64_t underruns() const override { return 0; }
  bool set_source(host::SoundSource* source) override {
    std::lock_guard lock(mutex_);
    source_ = source;
    return true;
  }

  bool has_source() {
    std::lock_guard lock(mutex_);
    return source_ != nullptr;
  }
  std::uint64_t pulls() const { return pulls_.load(); }
  // Samples played that were not silence.
  std::uint64_t sounding() const { return sounding_.load(); }

 private:
  void run() {
    while (!stop_.load()) {
      {
        std::lock_guard lock(mutex_);
        if (source_) {
          std::int16_t block[256];
          bool quiet = false;
          const std::size_t n = source_->pull(block, std::size(block), &quiet);
          sounding_ += static_cast<std::uint64_t>(
              std::count_if(block, block + n, [](std::int16_t v) { return v != 0; }));
          ++pulls_;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  std::mutex mutex_;
  host::SoundSource* source_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> pulls_{0}, sounding_{0};
  std::thread thread_;  // last: it runs once the rest is made
};

// The machine's sound given a device that pulls at once, with the chip and
// with --no-fm (the PC speaker alone), and a recording, so the device also
// renders for a sink: set up before the device's first pull, whatever the
// main thread does next, the device plays the sound.
struct StartCase {
  const char* name;
  bool fm;
};

const StartCase kStartCases[] = {{"chip", true}, {"no_fm", false}};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class AudioStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AudioStart, ADeviceThatPullsAtOncePlaysTheSound) {
  pc::RealClock clock;
  pc::PortBus bus{clock};
  pc::MachineConfig config;
  config.fm = GetParam().fm;
  config.record = ::testing::TempDir() + "line_out_pull_" + std::to_string(getpid()) + "_" +
                  GetParam().name + ".wav";
  EagerDevice device;
  {
    pc::Audio audio(config, bus, clock, &device);
    ASSERT_EQ(audio.opl2() != nullptr, config.fm);
    const std::uint64_t pulls = device.pulls();
    ASSERT_TRUE(
        e2e::wait_until("the device's next pulls", [&] { return device.pulls() >= pulls + 3; }));
    EXPECT_EQ(device.sounding(), 0u) << "sound before any";
    if (config.fm) {
      key_on_tone([&](std::uint8_t r, std::uint8_t v) {
        bus.out(pc::Opl2::kIndexPort, r);
        bus.out(pc::Opl2::kDataPort, v);
      });
    } else {
      audio.line_out().sound(1000);
    }
    EXPECT_TRUE(
        e2e::wait_until("the device to play the tone", [&] { return device.sounding() > 0; }));
    EXPECT_TRUE(audio.close_recording());
  }
  EXPECT_FALSE(device.has_source()) << "the device still pulls from the sound that has gone";
  std::remove(config.record.c_str());
}

INSTANTIATE_TEST_SUITE_P(LineOutPull, AudioStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
