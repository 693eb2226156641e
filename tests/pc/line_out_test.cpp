// The line out: device time to samples, sinks, the PC speaker, recording.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_probe.h"
#include "pc/dos/process.h"
#include "pc/dos/sound.h"
#include "pc/machine/machine.h"

namespace {

struct Capture final : pc::SampleSink {
  void consume(std::int64_t first, const std::int16_t* p, std::size_t n) override {
    if (next >= 0 && first != next) gaps = true;
    if (samples.empty()) start = first;
    next = first + static_cast<std::int64_t>(n);
    samples.insert(samples.end(), p, p + n);
  }
  std::vector<std::int16_t> samples;
  std::int64_t start = -1, next = -1;
  bool gaps = false;
};

TEST(LineOutTime, SampleNBelongsToTimeNOverRate) {
  struct Case {
    pc::Nanos t;
    std::int64_t before;
  } cases[] = {
      {0, 0},
      {1, 1},  // sample 0 lies at time 0, before any later time
      {pc::kSecond, pc::kLineOutRate},
      {pc::kSecond + 1, pc::kLineOutRate + 1},
      {10 * pc::kMillisecond, 498},  // 497.16 samples: 0 .. 497 lie before
      {1'000'000 * pc::kSecond, 1'000'000LL * pc::kLineOutRate},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::LineOut::samples_before(c.t), c.before) << c.t;
}

class LineOutTest : public ::testing::Test {
 protected:
  pc::Machine m;
  pc::CurrentMachine cm{m};
  Capture capture;
  pc::LineOut& out() { return m.audio().line_out(); }
};

TEST_F(LineOutTest, ServicePointsRenderUpToNowWithoutGaps) {
  out().add_sink(capture);
  pc::delay(3);
  pc::delay(1000);
  EXPECT_FALSE(capture.gaps);
  EXPECT_EQ(capture.next, pc::LineOut::samples_before(m.clock().now()));
  EXPECT_EQ(capture.samples.size(), static_cast<std::size_t>(pc::kLineOutRate + 150));
  out().remove_sink(capture);
}

TEST_F(LineOutTest, SpeakerSquareWaveAtThePitFrequency) {
  out().add_sink(capture);
  pc::sound(1000);  // the PIT divides by 1193: 1000.15 Hz
  pc::delay(1000);
  pc::nosound();
  pc::delay(100);
  out().render_to(m.clock().now());
  const std::size_t one_second = pc::kLineOutRate;
  EXPECT_NEAR(probe::frequency_hz(capture.samples, 0, one_second, pc::kLineOutRate),
              1193182.0 / 1193, 0.05);
  const probe::Shape on = probe::shape(capture.samples, 0, one_second);
  EXPECT_EQ(on.max, pc::PcSpeaker::kAmplitude);
  EXPECT_EQ(on.min, -pc::PcSpeaker::kAmplitude);
  const probe::Shape off = probe::shape(capture.samples, one_second + 10, capture.samples.size());
  EXPECT_EQ(off.max, 0);
  EXPECT_EQ(off.min, 0);
  out().remove_sink(capture);
}

TEST_F(LineOutTest, SpeakerChangeTakesEffectAtItsSample) {
  out().add_sink(capture);
  pc::delay(10);
  pc::sound(440);
  const std::int64_t on_at = pc::LineOut::samples_before(m.clock().now());
  pc::delay(10);
  out().render_to(m.clock().now());
  EXPECT_EQ(capture.samples[on_at - 1], 0);
  EXPECT_NE(capture.samples[on_at], 0);
  out().remove_sink(capture);
}

// A sink that keeps apart what it heard as samples and as silence.
struct Heard final : pc::SampleSink {
  void consume(std::int64_t, const std::int16_t*, std::size_t n) override { samples += n; }
  void silence(std::int64_t first, std::size_t n) override {
    silent += n;
    silent_to = first + static_cast<std::int64_t>(n);
    ++notices;
  }
  std::size_t samples = 0, silent = 0, notices = 0;
  std::int64_t silent_to = 0;
};

// A line out that makes no sound costs nothing: its sinks hear silence, not
// samples, and a live sink does not have it served until it sounds again.
TEST(LineOutQuiet, OnlyASoundingLineOutIsRenderedAndServed) {
  pc::VirtualClock clock;
  pc::LineOut out(clock);
  Heard live;
  out.add_sink(live, true);
  const pc::Nanos ms = pc::kMillisecond;
  EXPECT_TRUE(out.quiet());
  EXPECT_EQ(out.next_event(0), pc::kNever);
  out.render_to(100 * ms);
  EXPECT_EQ(live.samples, 0u);
  EXPECT_EQ(live.silent_to, pc::LineOut::samples_before(100 * ms));

  // Keyed on, voice 1 sounds (and must be served) even before its envelope
  // rises: attack rate 0 never rises, and the key still counts.
  out.register_written(100 * ms, 0xB0, 0x20);
  EXPECT_FALSE(out.quiet());
  EXPECT_EQ(out.next_event(100 * ms), 100 * ms + pc::LineOut::kLiveInterval);
  out.render_to(110 * ms);
  EXPECT_EQ(live.samples, static_cast<std::size_t>(pc::LineOut::samples_before(110 * ms) -
                                                   pc::LineOut::samples_before(100 * ms)));
  out.register_written(110 * ms, 0xB0, 0x00);
  EXPECT_TRUE(out.quiet());

  // The speaker alone sounds too. Falling silent is told at once, before any
  // silence follows.
  out.sound(440);
  EXPECT_FALSE(out.quiet());
  clock.wait_until(120 * ms);
  const std::size_t notices = live.notices;
  out.render_to(119 * ms);
  out.nosound();
  EXPECT_EQ(live.notices, notices + 1);
  EXPECT_EQ(out.next_event(120 * ms), pc::kNever);
}

// A recording hears the silence as samples, every one of them.
TEST(LineOutQuiet, ARecordingGetsTheSilenceAsZeros) {
  pc::VirtualClock clock;
  pc::LineOut out(clock);
  Capture capture;
  out.add_sink(capture);
  out.sound(1000);
  clock.wait_until(10 * pc::kMillisecond);
  out.nosound();
  out.render_to(pc::kSecond);
  EXPECT_FALSE(capture.gaps);
  ASSERT_EQ(capture.samples.size(), static_cast<std::size_t>(pc::kLineOutRate));
  const probe::Shape after = probe::shape(
      capture.samples, pc::LineOut::samples_before(10 * pc::kMillisecond), capture.samples.size());
  EXPECT_EQ(after.max, 0);
  EXPECT_EQ(after.min, 0);
}

TEST(LineOutRecord, WavHeaderIsFixedUpWhenTheMachineGoes) {
  const std::string path = probe::temp_path("record.wav");
  {
    pc::MachineConfig config;
    config.record = path;
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    pc::sound(500);
    pc::delay(250);
  }
  const probe::Wav w = probe::read_wav(path);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.rate, pc::kLineOutRate);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.samples.size(), static_cast<std::size_t>(pc::kLineOutRate / 4));
  EXPECT_EQ(w.data_size, 2 * w.samples.size());
  EXPECT_EQ(w.riff_size, 36 + w.data_size);
  EXPECT_NEAR(probe::frequency_hz(w.samples, 0, w.samples.size(), pc::kLineOutRate), 500, 0.1);
  std::remove(path.c_str());
}

TEST(LineOutRecord, UnwritableRecordingIsAConfigError) {
  pc::MachineConfig config;
  config.record = "/nonexistent-dir/r.wav";
  EXPECT_THROW(pc::Machine m(config), pc::ConfigError);
}

}  // namespace
