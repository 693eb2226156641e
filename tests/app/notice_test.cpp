// The error notice and the multiplier lock's notice, called as the file and
// sweep commands call them: what the panes keep, how long the program is
// away, and what the voice is left at.
#include <cmath>

#include "app/level.h"
#include "app/tone.h"
#include "fm/fmdrv.h"
#include "pc/dos/process.h"
#include "shell_fixture.h"

namespace {

constexpr double kRate = pc::kLineOutRate;
const std::string kNotice = " illegal filename!\r\n\r\n";

class Notice : public test::Shell {};

TEST_F(Notice, EveryErrorNoticeAddsItsLineAndTheWindowKeepsItsNewTitle) {
  EXPECT_STREQ(app::frame10->xv_label, "Demo Beep");
  app::firror();
  EXPECT_EQ(pane_text(app::tty3), kNotice);
  app::firror();
  EXPECT_EQ(pane_text(app::tty3), kNotice + kNotice);
  EXPECT_STREQ(app::frame10->xv_label, "error");
  EXPECT_EQ(app::frame10->v.sframe.mapped, 0) << "closed by itself";
  EXPECT_EQ(toolkit::active_w, app::frame1);
}

// Two 200 ms beeps at F-number 476 (1500 cut to ten bits) in block 5, then
// the voice back at the generator's F-number and block, keyed off: a tone
// that sounded stays off, though the readout keeps the colour of "on".
TEST_F(Notice, BeepsTwiceAtTheErrorPitchThenLeavesTheToneOff) {
  app::aan();
  pc::delay(100);
  const pc::Nanos start = now();
  app::firror();
  EXPECT_NEAR(static_cast<double>(now() - start) / pc::kMillisecond, 2300, 5);
  EXPECT_EQ(fm::FMRegs.fnumlow[0], 577 & 0xFF);
  EXPECT_EQ(fm::FMRegs.fnumhikb[0], 2 << 2 | 577 >> 8) << "block 2, keyed off";
  EXPECT_EQ(app::discolor, 12);
  app::frequ();
  EXPECT_EQ(fm::FMRegs.fnumhikb[0] & 0x20, 0) << "a frequency step does not key the tone";
  pc::delay(100);

  const probe::Wav w = finish();
  const std::vector<std::int16_t>& s = w.samples;
  const auto at = [&](pc::Nanos t) {
    return static_cast<std::size_t>(pc::LineOut::samples_before(t));
  };
  const double beep_hz = 476 * kRate / (1 << 15) * 4;
  for (int beep = 0; beep < 2; ++beep) {
    SCOPED_TRACE("beep " + std::to_string(beep + 1));
    const std::size_t from = probe::first_sound(s, at(start) + beep * at(400 * pc::kMillisecond));
    const std::size_t end = probe::first_silence(s, from);
    EXPECT_NEAR(static_cast<double>(end - from) / kRate, 0.2, 0.005);
    EXPECT_NEAR(probe::frequency_hz(s, from + 100, end - 200, kRate) / beep_hz, 1.0, 0.001);
  }
  const std::size_t after =
      probe::first_silence(s, probe::first_sound(s, at(start + 400 * pc::kMillisecond)));
  EXPECT_EQ(probe::first_sound(s, after), s.size()) << "silent from the second beep on";
}

// A marked sweep limit locks the multiplier: the notice shows 2 s and the
// setting shows its old item again; block and factor stay.
TEST_F(Notice, LockedMultiplierShowsTheNoticeAndKeepsTheOldItem) {
  app::ocgo = 0;
  app::setting2->v.ssetting.sel_setting = 7;
  const pc::Nanos start = now();
  app::OCT(app::setting2);
  EXPECT_GE(now() - start, 2000 * pc::kMillisecond);
  EXPECT_LT(now() - start, 2100 * pc::kMillisecond);
  EXPECT_EQ(app::setting2->v.ssetting.sel_setting, 2);
  EXPECT_EQ(app::set, 2);
  EXPECT_EQ(app::oc, 1.0f);
  EXPECT_EQ((fm::FMRegs.fnumhikb[0] >> 2) & 7, 2);
  EXPECT_EQ(pane_text(app::tty1), "SWEEP ONLY WITHIN ONE MULTIPLIER\r\n");
  EXPECT_EQ(app::frame2->v.sframe.mapped, 0);
  EXPECT_EQ(app::frame3->v.sframe.mapped, 0) << "the frequency window is not touched";
}

// Steps the keys cannot reach from 440: a set frequency of 0.5 steps down
// to 1.0, upwards.
TEST_F(Notice, FrequencyDownFromHalfAHertzGoesUpToOne) {
  app::fr = 0.5f;
  app::freqd();
  EXPECT_EQ(app::fr, 1.0f);
  EXPECT_EQ(app::FR, 1);
}

}  // namespace
