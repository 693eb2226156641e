// What the driver's register writes sound like, measured in the recording:
// the start-up voice's pitch, the four waveforms, waveform select off, and
// bursts timed to the sample.
#include <gtest/gtest.h>

#include <cmath>

#include "app/sonovia.h"
#include "audio_probe.h"
#include "fm/fmdrv.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"

namespace {

constexpr double kRate = pc::kLineOutRate;
// F-number 577, block 2, frequency multiple 4.
const double kStartToneHz = 577 * kRate / (1 << 18) * 4;

// A run of the machine with its line out recorded to a WAV file, read back
// when the machine has gone.
class Recording {
 public:
  explicit Recording(const char* name) : path_(probe::temp_path(name)) {
    pc::MachineConfig config;
    config.record = path_;
    machine_ = std::make_unique<pc::Machine>(config);
    current_ = std::make_unique<pc::CurrentMachine>(*machine_);
  }
  ~Recording() { std::remove(path_.c_str()); }

  pc::Machine& m() { return *machine_; }
  // Index of the first sample that hears what is written from now on.
  std::int64_t sample_now() { return pc::LineOut::samples_before(machine_->clock().now()); }

  probe::Wav finish() {
    current_.reset();
    machine_.reset();
    return probe::read_wav(path_);
  }

 private:
  std::string path_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::CurrentMachine> current_;
};

TEST(FmSound, StartUpVoiceSoundsAtFNumberBlockAndMultiple) {
  Recording r("tone.wav");
  app::init_sound();
  pc::delay(100);
  const std::int64_t on = r.sample_now();
  fm::KeyOn(1);
  pc::delay(2000);
  const probe::Wav w = r.finish();
  ASSERT_EQ(w.rate, pc::kLineOutRate);
  const probe::Shape before = probe::shape(w.samples, 0, on);
  // The program starts silent: a silent operator gives the DAC's last few
  // units, no more.
  EXPECT_LE(before.max, 2);
  EXPECT_GE(before.min, -2);
  const std::size_t from = on + pc::kLineOutRate / 10, to = on + 2 * pc::kLineOutRate - 100;
  EXPECT_NEAR(probe::frequency_hz(w.samples, from, to, kRate), kStartToneHz, 0.02);
  EXPECT_NEAR(kStartToneHz, 437.7, 0.05);
  const probe::Shape tone = probe::shape(w.samples, from, to);
  EXPECT_NEAR(tone.max, 8170, 30);
  EXPECT_NEAR(tone.min, -8170, 30);
}

struct WaveCase {
  const char* name;
  unsigned char wave;
  bool negative_half;  // samples below zero
  double silent;       // share of silent samples
  double pulses_per_period;
};

const WaveCase kWaves[] = {
    {"sine", 0, true, 0.0, 1},
    {"half sine: the negative half is silent", 1, false, 0.5, 1},
    {"absolute sine: twice the pulses, never silent", 2, false, 0.0, 2},
    {"quarter-sine pulses: two short pulses a period", 3, false, 0.5, 2},
};

probe::Shape wave_shape(const probe::Wav& w, std::int64_t on) {
  return probe::shape(w.samples, on + 2000, on + 2000 + pc::kLineOutRate);
}

void expect_wave(const probe::Shape& s, const WaveCase& c) {
  EXPECT_EQ(s.negative > 0.45, c.negative_half);
  EXPECT_EQ(s.negative < 0.001, !c.negative_half);
  EXPECT_NEAR(s.silent, c.silent, 0.03);
  EXPECT_NEAR(s.pulses / kStartToneHz, c.pulses_per_period, 0.02);
  EXPECT_NEAR(s.max, 8170, 30);
}

TEST(FmSound, EachWaveformGivesItsShape) {
  for (const WaveCase& c : kWaves) {
    SCOPED_TRACE(c.name);
    Recording r("wave.wav");
    app::init_sound();
    app::test.modWaveSel = app::test.carWaveSel = c.wave;
    fm::ProgramChange(1, &app::test);
    const std::int64_t on = r.sample_now();
    fm::KeyOn(1);
    pc::delay(1200);
    expect_wave(wave_shape(r.finish(), on), c);
  }
}

TEST(FmSound, WaveformSelectOffPlaysSinesAndOnBringsTheWaveBack) {
  Recording r("select.wav");
  app::init_sound();
  app::test.modWaveSel = app::test.carWaveSel = 1;
  fm::ProgramChange(1, &app::test);  // sets register 01h bit 5
  fm::SetReg(0x01, 0x00);
  const std::int64_t off = r.sample_now();
  fm::KeyOn(1);
  pc::delay(1200);
  fm::SetReg(0x01, 0x20);
  const std::int64_t on = r.sample_now();
  pc::delay(1200);
  const probe::Wav w = r.finish();
  {
    SCOPED_TRACE("select off");
    expect_wave(wave_shape(w, off), kWaves[0]);
  }
  {
    SCOPED_TRACE("select on again");
    expect_wave(wave_shape(w, on), kWaves[1]);
  }
}

using probe::first_difference;
using probe::first_silence;
using probe::first_sound;

TEST(FmSound, BurstOfTenMillisecondsIsTenMillisecondsOfTone) {
  constexpr int kBursts = 5;
  // The same start in both recordings: one keeps the voice keyed, the other
  // plays 10 ms on / 10 ms off; the tone ends where they part.
  std::vector<std::int16_t> steady;
  {
    Recording r("steady.wav");
    app::init_sound();
    pc::delay(50);
    fm::KeyOn(1);
    pc::delay(50);
    steady = r.finish().samples;
  }
  Recording r("burst.wav");
  app::init_sound();
  pc::delay(50);
  for (int i = 0; i < kBursts; ++i) {
    fm::KeyOn(1);
    pc::delay(10);
    fm::KeyOff(1);
    pc::delay(10);
  }
  pc::delay(30);
  const std::vector<std::int16_t> burst = r.finish().samples;

  const std::size_t start = first_sound(burst, 0);
  ASSERT_EQ(first_sound(steady, 0), start);
  const double tone = static_cast<double>(first_difference(steady, burst) - start);
  // 10 ms plus the time the key-off write itself takes on the bus.
  const double expected = (10 * pc::kMillisecond + 44 * pc::kBusCycle) * kRate / pc::kSecond;
  EXPECT_NEAR(tone, expected, 1.0);
  EXPECT_NEAR(tone, 0.010 * kRate, 3.0);

  // Each key-on starts the tone again 20 ms (plus the writes) after the last.
  std::size_t at = start;
  for (int i = 1; i < kBursts; ++i) {
    const std::size_t next = first_sound(burst, first_silence(burst, at));
    const double period = (20 * pc::kMillisecond + 88 * pc::kBusCycle) * kRate / pc::kSecond;
    EXPECT_NEAR(static_cast<double>(next - at), period, 1.0) << "burst " << i;
    at = next;
  }
}

}  // namespace
