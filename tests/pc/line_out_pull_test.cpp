// The line out pulled by a sound device on its own thread: every sample is
// rendered once, whichever thread gets there first, so the sinks hear what a
// line out that nobody pulls renders, and the device plays the same samples.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "pc/sound/line_out.h"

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

// A tone on voice 1 keyed on at 10 ms, its pitch moved every 37 ms.
struct Writes {
  static void at(int ms, pc::LineOut& out, pc::Nanos t) {
    auto w = [&](std::uint8_t r, std::uint8_t v) { out.register_written(t, r, v); };
    if (ms == 10) {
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
  void pull() {
    std::int16_t block[300];
    bool quiet = false;
    std::size_t n = 0;
    while ((n = pulled.live_source().pull(block, std::size(block), &quiet)) > 0)
      played.insert(played.end(), block, block + n);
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
TEST_F(LineOutPull, PulledFromAnotherThreadTheSoundIsTheSame) {
  std::atomic<bool> done{false};
  std::thread device([&] {
    while (!done.load()) {
      pull();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int ms = 1; ms <= 400; ++ms) {
    step(ms);
    if (ms % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done.store(true);
  device.join();
  finish(400);
  expect_same();
}

}  // namespace
