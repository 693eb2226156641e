/*
 * Sets the loudness, waveform and burst timing of the tone. The handlers change shared variables
 * or the instrument record test, and level and waveform changes reach the chip through
 * ProgramChange. The burst times are only stored, for burstgo to read in each round.
 */
#include "app/level.h"

#include "app/display.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/tone.h"
#include "fm/fmdrv.h"
#include "pc/bios/keyboard.h"
#include "pc/display/graphics.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"

namespace app {

using namespace toolkit;

namespace {

constexpr unsigned long kLowHeap = 30000;
constexpr int kSoftest = 63;
constexpr int kBurstTimes[] = {1, 2, 5, 10, 20, 100, 500};  // in 10 ms

// Both operators move together: with the additive connection the output
// then falls 0.75 dB a step.
void program_level() {
  fm::SetLevel(&test, 1, static_cast<unsigned char>(lev));
  fm::SetLevel(&test, 0, static_cast<unsigned char>(co));
  fm::ProgramChange(1, &test);
  LSizer(frame5);
}

void burst_time(Xv_opaque obj, int& time) {
  const int item = obj->v.ssetting.sel_setting;
  // Item 5 gives 20, which burstgo multiplies by 10 to wait 200 ms.
  if (item >= 1 && item <= 7) time = kBurstTimes[item - 1];
}

}  // namespace

void leveld(Xv_opaque) {
  // Each value stops at its own limit: from lev 63 and co 60, three steps down make both 63, and
  // stepping up then keeps them equal.
  if (++lev > kSoftest) lev = kSoftest;
  if (++co > kSoftest) co = kSoftest;
  program_level();
}

void levelu(Xv_opaque) {
  if (--lev < 0) lev = 0;
  if (--co < 0) co = 0;
  program_level();
}

void LSizer(Xv_opaque obj) {
  if (pc::coreleft() <= kLowHeap) return;
  int k = obj->dx / 100;
  if (k < 1) k = 1;
  xv_set(frame5, "attenuation in dB");
  pc::clearviewport();
  wait_sync();
  // Level 20 reads as 15 dB, and the softest, 63, as 47.25 dB.
  drawdis(static_cast<float>(lev * 0.75), 0.0f, 7, 0, k);
}

void Setwave(Xv_opaque obj) {
  const int item = obj->v.ssetting.sel_setting;
  if (item >= 1 && item <= 4)
    test.modWaveSel = test.carWaveSel = static_cast<unsigned char>(item - 1);
  fm::ProgramChange(1, &test);
}

void burston(Xv_opaque obj) {
  burst_time(obj, burn);
}
void burstoff(Xv_opaque obj) {
  burst_time(obj, burf);
}

// The key that ends a burst stays in the buffer: it is the next event.
void burstgo(Xv_opaque) {
  discolor = 14;
  Sizer(frame3);
  // The key is looked for only after a full on and off period, so at least one burst sounds.
  do {
    fm::KeyOn(1);
    open_window(frame3);
    pc::delay(static_cast<unsigned>(burn * 10));
    fm::KeyOff(1);
    pc::delay(static_cast<unsigned>(burf * 10));
  } while (!pc::kbhit());
  fm::KeyOff(1);
  discolor = 10;
  Sizer(frame3);
}

}  // namespace app
