// The line out: device time to samples, sinks, the PC speaker, recording.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_probe.h"
#include "pc/machine.h"
#include "pc/process.h"
#include "pc/sound.h"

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
