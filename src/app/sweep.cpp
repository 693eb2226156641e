/*
 * Steps FM voice 1 from swstart towards swstop and round again until a key is waiting. A run asks
 * sweep_refused first, puts SS on swstart, keys the voice on, repeats sweepstep and finishes with
 * end_sweep, which returns the chip to FR. SS keeps its fraction between steps, while the chip
 * gets only the whole part. Marking a limit also locks the multiplier through ocgo, and the end of
 * a sweep releases it.
 */
#include "app/sweep.h"

#include <algorithm>
#include <cmath>

#include "app/display.h"
#include "app/graph.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/tone.h"
#include "base/sweep_points.h"
#include "fm/fmdrv.h"
#include "pc/bios/keyboard.h"
#include "pc/display/graphics.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"

namespace app {

using namespace toolkit;
using base::advanced;
using base::past_stop;

int swstart = 577, swstop = 577;
float SS = 0.0f;
int lo = 0;
int de = 1;
int del = 1;
int swda = 0, swua = 0;
int ocgo = 1;

void reset_sweep() {
  swstart = swstop = 577;
  SS = 0.0f;
  lo = 0;
  de = 1;
  del = 1;
  swda = swua = 0;
  ocgo = 1;
}

namespace {

constexpr unsigned long kLowHeap = 30000;
constexpr int kHoldFactors[] = {1, 2, 3, 4, 5, 10, 20, 50, 100, 1000};

// Marks `limit` at the current F-number, flashing the readout in `colour`.
void mark(int& limit, int& marked, int colour) {
  if (limit != FR) store_afresh();
  limit = FR;
  const int old = discolor;
  discolor = colour;
  Sizer(frame3);
  pc::delay(500);
  discolor = old;
  Sizer(frame3);
  // Only the first mark flips the lock, from 1 to 0; the second finds a flag set and leaves it.
  // The flag must therefore be set after this test.
  if (swda != 1 && swua != 1) ocgo = !ocgo;
  marked = 1;
}

void set_running() {
  fm::SetFreq(1, static_cast<unsigned>(static_cast<int>(SS)));
}

}  // namespace

int sweep_memory() {
  if (pc::coreleft() > kLowHeap) return 1;
  open_window(frame2);
  ttysw_output(tty1, "te weinig geheugen !! \r\n");
  return 0;
}

void sweepstep(void (*wrapped)()) {
  set_running();
  pc::delay(static_cast<unsigned>(del));
  // Equal limits would count as downwards; callers keep them out with sweep_refused.
  const bool up = swstart < swstop;
  SS = advanced(SS, up, lo);
  if (past_stop(SS, up, swstop)) {
    SS = static_cast<float>(swstart);
    if (wrapped) wrapped();
  }
  set_running();
}

int sweep_refused() {
  // Tested first, so a refusal for lack of heap leaves the marks and the lock as they are.
  if (!sweep_memory()) return 1;
  if (swstart != swstop) return 0;
  swda = swua = 0;
  ocgo = 1;
  return 1;
}

void show_limits(int sync) {
  close_window(frame3);
  xv_set(frame4, "start/stop");
  pc::clearviewport();
  if (sync) wait_sync();
  drawdis(hertz(static_cast<float>(swstart)), hertz(static_cast<float>(swstop)), 1, 9, 2);
}

void end_sweep() {
  // A sweep leaves the chip on the F-number it reached; the readout shows FR,
  // so the next Enter must sound FR.
  fm::SetFreq(1, static_cast<unsigned>(FR));
  discolor = 10;
  swda = swua = 0;
  ocgo = 1;
  close_window(frame4);
}

void sweepd(Xv_opaque) {
  mark(swstart, swda, 1);
}
void sweepu(Xv_opaque) {
  mark(swstop, swua, 9);
}

void sweeptime(Xv_opaque obj) {
  const int k = obj->v.ssetting.sel_setting;
  // Item 3 with de at 10 holds (3 - 1) * 10 = 20 ms; item 1 gives no hold.
  if (k >= 1 && k <= 10) del = (k - 1) * de;
}

void sweeptx(Xv_opaque obj) {
  const int k = obj->v.ssetting.sel_setting;
  if (k >= 1 && k <= 10) de = kHoldFactors[k - 1];
  // del is a product, so a new factor takes effect only once it is worked out again.
  sweeptime(setting3);
}

void SetSwlo(Xv_opaque obj) {
  const int k = obj->v.ssetting.sel_setting;
  if (k == 1) lo = 0;
  if (k == 2) lo = 1;
}

// The key that ends a sweep stays in the buffer: it is the next command.
void sweepgo(Xv_opaque) {
  if (sweep_refused()) return;
  SS = static_cast<float>(swstart);
  fm::KeyOn(1);
  show_limits(1);
  do {
    sweepstep(nullptr);
  } while (!pc::kbhit());
  fm::KeyOff(1);
  end_sweep();
  Sizer(frame3);
}

void sweepgofr(Xv_opaque) {
  if (sweep_refused()) return;
  fm::KeyOn(1);
  SS = static_cast<float>(swstart);
  show_limits(0);
  xv_set(frame3, "frequentie");
  pc::clearviewport();
  do {
    sweepstep(nullptr);
    // Even with del at 0, a step lasts until the next retrace.
    wait_sync();
    drawdis(hertz(SS), 0.0f, 9, 0, siz);
  } while (!pc::kbhit());
  fm::KeyOff(1);
  // Must come before end_sweep, which programs FR: stopped at 612.7, the generator stays on 612.
  FR = static_cast<int>(SS);
  end_sweep();
  Sizer(frame3);
}

}  // namespace app
