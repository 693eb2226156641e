// The host's sound input as the digitizer reads it, on a capture under the
// test's control and a virtual clock: the loopback's scale and the user's
// gain, the alignment to the line out by the loop's delay, the burst that
// measures the delay, and a device that stops or goes away; and through
// SDL's own capture, the pieces of sound a read waits for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/sdl_capture.h"
#include "pc/digitizer/host_input.h"
#include "pc/digitizer/loop_probe.h"
#include "pc/machine/machine.h"

namespace {

using pc::kMillisecond;
using pc::Nanos;

Nanos time_of(std::int64_t k) {
  return k * pc::kSecond / pc::kLineOutRate;
}

// A capture whose sample k is `signal(k)`, captured at time_of(k): each
// wait lets `block` samples more arrive, and as much device time pass.
class FakeCapture final : public host::SoundInput {
 public:
  FakeCapture(pc::VirtualClock& clock, std::function<std::int16_t(std::int64_t)> signal)
      : clock_(clock), signal_(std::move(signal)) {}

  std::size_t take(std::int16_t* samples, std::size_t count) override {
    const std::int64_t due = std::min(pc::sample_index_at(clock_.now()), stop_at);
    std::size_t n = 0;
    while (next_ < due && n < count) samples[n++] = signal_(next_++);
    return n;
  }
  bool wait() override {
    ++waits;
    if (next_ >= stop_at || gone) return false;
    clock_.spend(time_of(next_ + block) - clock_.now());
    return true;
  }
  bool lost() const override { return gone; }

  int waits = 0;
  std::int64_t block = 100;
  std::int64_t stop_at = INT64_MAX;  // nothing arrives from here on
  bool gone = false;

 private:
  pc::VirtualClock& clock_;
  std::function<std::int16_t(std::int64_t)> signal_;
  std::int64_t next_ = 0;
};

struct Rig {
  explicit Rig(std::function<std::int16_t(std::int64_t)> signal, double gain_db = 0,
               bool probe = false) {
    auto capture = std::make_unique<FakeCapture>(clock, std::move(signal));
    fake = capture.get();
    pc::HostInputLinks links;
    links.last_change = [this] { return last_change; };
    if (probe)
      links.speaker = [this](bool on) {
        if (on) burst_at = clock.now();
        bursts += on;
      };
    links.lost = [this] { ++lost; };
    clock.spend(kMillisecond);
    in = std::make_unique<pc::HostInput>(std::move(capture), clock, gain_db, links);
  }
  pc::VirtualClock clock;
  FakeCapture* fake = nullptr;
  std::unique_ptr<pc::HostInput> in;
  Nanos last_change = 0, burst_at = -1;
  int bursts = 0, lost = 0;
};

// The loopback's scale: the start-up tone's peak of 8170 reads 100 steps
// above the zero of 128; the gain scales on top of it.
TEST(HostInputTest, AUnityLoopReadsAtTheLoopbacksScaleAndTheGainOnTop) {
  const struct {
    int sample;
    double gain_db;
    int code;
  } cases[] = {{8170, 0, 228},       {-8170, 0, 28}, {4085, 6.0206, 228},
               {8170, -6.0206, 178}, {0, 20, 128},   {32767, 0, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sample) + " at " + std::to_string(c.gain_db) + " dB");
    Rig rig([&](std::int64_t) { return static_cast<std::int16_t>(c.sample); }, c.gain_db);
    EXPECT_EQ(rig.in->sample(rig.clock.now()), c.code);
  }
}

// The loop answers the line out's change at 100 ms 20 ms later: the capture
// is loud from the sample of 120 ms on. A read 1.2 ms after the change, as a
// sweep point's first, waits for the loop and hears the change; the 50 reads
// after it take no wait of their own and go on through the answer.
TEST(HostInputTest, AReadAfterAChangeWaitsForTheLoopsAnswerOnceAndTheRestFollow) {
  const Nanos kDelay = 20 * kMillisecond, kChange = 100 * kMillisecond;
  const std::int64_t loud_from = pc::sample_index_at(kChange + kDelay);
  Rig rig([&](std::int64_t k) { return static_cast<std::int16_t>(k >= loud_from ? 8170 : 0); });
  rig.in->set_loop_delay(kDelay);
  rig.clock.wait_until(kChange - 40 * kMillisecond);
  EXPECT_EQ(rig.in->sample(rig.clock.now()), 128) << "before the change, silence";
  rig.clock.wait_until(kChange);
  rig.last_change = kChange;
  rig.clock.spend(1200 * pc::kMicrosecond);
  const Nanos first = rig.clock.now();
  EXPECT_EQ(rig.in->sample(first), 228) << "the loop's answer to the read's own time";
  EXPECT_GE(rig.clock.now(), first + kDelay) << "waited for it";
  const int waits = rig.fake->waits;
  for (int i = 0; i < 50; ++i) {
    rig.clock.spend(40 * pc::kMicrosecond);
    EXPECT_EQ(rig.in->sample(rig.clock.now()), 228) << i;
  }
  EXPECT_LE(rig.fake->waits, waits + 2) << "the rest went on from the first";
}

// Through SDL's capture (its dummy driver records silence), a read at its own
// time waits for the piece of sound that holds its sample: what a sweep
// point waits past the loop's delay is up to a piece, so a piece is no more
// than 3 ms of sound (pieces of 10 ms cost each point 3 to 8 ms). A read
// sees the capture grow by one piece; a loaded machine may let two pile up
// now and then, never every time, so the smallest growth is a piece.
TEST(HostInputTest, ThroughSdlsCaptureAReadWaitsForAPieceOfAFewMilliseconds) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<host::SoundInput> capture = host::open_sdl_capture();
  if (!capture) GTEST_SKIP() << "this SDL has no dummy capture";
  pc::RealClock clock;
  // Each read follows a change of the sound, as a sweep point's first does.
  Nanos changed = 0;
  pc::HostInputLinks links;
  links.last_change = [&] { return changed; };
  pc::HostInput in(std::move(capture), clock, 0, links);
  std::int64_t smallest = INT64_MAX;
  for (int i = 0; i < 30; ++i) {
    const std::int64_t before = in.taken();
    changed = clock.now();
    ASSERT_EQ(in.sample(changed), 128) << i;
    if (in.taken() > before) smallest = std::min(smallest, in.taken() - before);
  }
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_LE(time_of(smallest), 3 * kMillisecond) << smallest << " samples";
}

// Before a change, the reads after the first go on from it: the answer to a
// later change is heard by the first read after that change, not before.
TEST(HostInputTest, EachChangeIsHeardFromItsOwnTimeOn) {
  const Nanos kDelay = 30 * kMillisecond;
  // Loud from the change at 100 ms, silent again from the one at 200 ms.
  auto answer = [&](std::int64_t k) {
    const Nanos t = time_of(k) - kDelay;
    return static_cast<std::int16_t>(t >= 100 * kMillisecond && t < 200 * kMillisecond ? 8170 : 0);
  };
  Rig rig(answer);
  rig.in->set_loop_delay(kDelay);
  for (const Nanos change : {100 * kMillisecond, 200 * kMillisecond}) {
    SCOPED_TRACE(change);
    rig.clock.wait_until(change - 40 * kMillisecond);
    const int before = rig.in->sample(rig.clock.now());
    rig.clock.wait_until(change);
    rig.last_change = change;
    rig.clock.spend(1200 * pc::kMicrosecond);
    const int after = rig.in->sample(rig.clock.now());
    EXPECT_EQ(before, change == 100 * kMillisecond ? 128 : 228);
    EXPECT_EQ(after, change == 100 * kMillisecond ? 228 : 128);
  }
}

// Without changes, a card that runs 1 % slower or faster than the clock
// never leaves the reads waiting more than now and then: the origin follows
// its samples' arrivals.
TEST(HostInputTest, ACardOffTheClockKeepsTheReadsFlowing) {
  for (const double speed : {0.99, 1.01}) {
    SCOPED_TRACE(speed);
    pc::VirtualClock clock;
    std::int64_t delivered = 0;
    class Drifting final : public host::SoundInput {
     public:
      Drifting(pc::VirtualClock& c, double s, std::int64_t& d) : clock_(c), speed_(s), d_(d) {}
      // In blocks of 100, as a card's driver hands them on.
      std::int64_t due() const {
        return static_cast<std::int64_t>(static_cast<double>(pc::sample_index_at(clock_.now())) *
                                         speed_ / 100) *
               100;
      }
      std::size_t take(std::int16_t* out, std::size_t count) override {
        std::size_t n = 0;
        for (const std::int64_t end = due(); d_ < end && n < count; ++d_) out[n++] = 8170;
        return n;
      }
      bool wait() override {
        ++waits;
        const std::int64_t before = due();
        while (due() == before) clock_.spend(kMillisecond);
        return true;
      }
      int waits = 0;

     private:
      pc::VirtualClock& clock_;
      double speed_;
      std::int64_t& d_;
    };
    auto capture = std::make_unique<Drifting>(clock, speed, delivered);
    Drifting& card = *capture;
    pc::HostInput in(std::move(capture), clock);
    for (int i = 0; i < 3000; ++i) {
      in.serve(clock.now());
      ASSERT_EQ(in.sample(clock.now()), 228) << i;
      clock.spend(10 * kMillisecond);
    }
    EXPECT_LT(card.waits, 30) << "30 s of reads";
  }
}

// The burst goes out once the capture has run for a while; the capture's
// answer, 37 ms after it, is the loop's delay, said on standard error; F12
// (base::MeasureLoop) measures again. No answer leaves the delay as it was.
TEST(HostInputTest, TheBurstMeasuresTheLoopsDelay) {
  const struct {
    const char* name;
    bool answered;
  } cases[] = {{"an answer", true}, {"no answer", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Nanos kDelay = 37 * kMillisecond;
    Rig* rigp = nullptr;
    Rig rig(
        [&](std::int64_t k) {
          const Nanos t = time_of(k);
          const bool loud = c.answered && rigp->burst_at >= 0 && t >= rigp->burst_at + kDelay &&
                            t < rigp->burst_at + kDelay + pc::HostInput::kBurst;
          return static_cast<std::int16_t>(loud ? 4000 : (k % 7) - 3);
        },
        0, true);
    rigp = &rig;
    testing::internal::CaptureStderr();
    auto run_for = [&](Nanos d) {
      const Nanos end = rig.clock.now() + d;
      while (rig.clock.now() < end) {
        rig.in->serve(rig.clock.now());
        rig.clock.spend(2 * kMillisecond);
      }
    };
    run_for(2 * pc::kSecond);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.bursts, 1);
    EXPECT_GE(rig.burst_at, pc::HostInput::kSettle);
    if (c.answered) {
      EXPECT_NEAR(static_cast<double>(rig.in->loop_delay()), static_cast<double>(kDelay),
                  0.1 * kMillisecond);
      EXPECT_NE(said.find("sonovia: the sound loop answers after 37.0 ms"), std::string::npos)
          << said;
    } else {
      EXPECT_EQ(rig.in->loop_delay(), 0);
      EXPECT_NE(said.find("sonovia: the sound loop did not answer its test burst"),
                std::string::npos)
          << said;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    rig.in->on_event(base::MeasureLoop{});
    testing::internal::CaptureStderr();
    run_for(pc::kSecond);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.bursts, 2) << "measured again on demand";
  }
}

TEST(LoopProbeTest, TheAnswerIsTheFirstSampleClearOfTheNoise) {
  std::vector<std::int16_t> x(1000, 0);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<std::int16_t>(i % 5 == 0 ? 30 : -20);
  // A ramp up to 3000 from 600 on: a quarter of the peak is reached at 638.
  for (std::size_t i = 600; i < 800; ++i)
    x[i] = static_cast<std::int16_t>(std::min<std::size_t>(3000, (i - 600) * 20));
  const pc::BurstAnswer a = pc::find_burst_answer(x.data(), x.size(), 100);
  ASSERT_TRUE(a.found);
  EXPECT_EQ(a.onset, 638u);
  EXPECT_EQ(a.noise, 30);
  EXPECT_EQ(a.peak, 3000);
  // Too little above the noise, or too little at all.
  for (std::size_t i = 600; i < 800; ++i) x[i] = 100;
  EXPECT_FALSE(pc::find_burst_answer(x.data(), x.size(), 100).found);
  std::fill(x.begin(), x.end(), 0);
  x[700] = 150;
  EXPECT_FALSE(pc::find_burst_answer(x.data(), x.size(), 100).found);
}

// A device that stops sending, or goes away, is said once on standard error
// and to the host; the digitizer then reads silence without waiting again.
TEST(HostInputTest, AStoppedOrLostDeviceGivesSilenceWithoutHanging) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "stopped");
    Rig rig([](std::int64_t) { return std::int16_t{5120}; });
    EXPECT_EQ(rig.in->sample(rig.clock.now()), 191);
    testing::internal::CaptureStderr();
    rig.fake->stop_at = pc::sample_index_at(rig.clock.now()) + 10;
    rig.fake->gone = gone;
    if (gone) rig.in->serve(rig.clock.now());
    rig.clock.spend(pc::kSecond);
    EXPECT_EQ(rig.in->sample(rig.clock.now()), 0x80);
    const int waits = rig.fake->waits;
    EXPECT_EQ(rig.in->sample(rig.clock.now() + pc::kSecond), 0x80);
    EXPECT_EQ(rig.fake->waits, waits) << "a stopped device is not waited for again";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(gone ? "sonovia: the sound input went away"
                             : "sonovia: the sound input "
                               "stopped"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(rig.lost, 1);
  }
}

TEST(HostInputTest, ServingTakesTheCaptureSoItNeverPilesUp) {
  Rig rig([](std::int64_t) { return std::int16_t{0}; });
  rig.clock.spend(10 * pc::kSecond);
  rig.in->serve(rig.clock.now());
  EXPECT_EQ(rig.in->taken(), pc::sample_index_at(rig.clock.now()));
}

TEST(HostInputTest, AHeadlessMachineHasNoHostInput) {
  pc::MachineConfig config;
  config.input = "host";
  EXPECT_THROW(pc::Machine m(config), pc::ConfigError);
}

}  // namespace
