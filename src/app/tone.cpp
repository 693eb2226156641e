/*
 * Turns the set frequency fr into the whole F-number FR, sends it to the chip and draws it in
 * hertz in frame3. frequ and freqd move fr by the step s that FS picks. OCT and take_multiplier
 * change the chip's block, the factor oc and the setting's item together, since the readout is
 * worked out from both FR and oc. aan and uit switch the tone and set discolor before Sizer draws
 * with it.
 */
#include "app/tone.h"

#include <algorithm>
#include <iterator>

#include "app/display.h"
#include "app/graph.h"
#include "app/keys.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "fm/fmdrv.h"
#include "input/mickey.h"
#include "pc/display/graphics.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"

namespace app {

using namespace toolkit;

namespace {

constexpr unsigned long kLowHeap = 30000;
constexpr float kTop = 765.0f;
constexpr int kTopFNumber = 1000;

constexpr float kSteps[] = {1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 100.0f};
constexpr float kFactors[] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};

// fr x om is exact in double precision (two single-precision factors).
int fnumber(float f) {
  // The cast cuts the fraction off, so a product of 343.9 gives 343.
  return static_cast<int>(static_cast<double>(f) * static_cast<double>(om));
}

void show_frequency() {
  xv_set(frame3, "frequency");
  drawdis(hertz(static_cast<float>(FR)), 0.0f, discolor, 0, siz);
}

}  // namespace

float hertz(float n, float factor) {
  return base::readout_hertz(n, factor);
}

float hertz(float n) {
  return hertz(n, oc);
}

void Sizer(Xv_opaque obj) {
  if (pc::coreleft() <= kLowHeap) return;
  // A width of 420 gives size 3; one below 140 would give 0 and is raised to 1.
  siz = obj->dx / 140;
  if (siz < 1) siz = 1;
  xv_set(frame3, "frequency");
  pc::clearviewport();
  drawdis(hertz(static_cast<float>(FR)), 0.0f, discolor, 0, siz);
}

void frequ(Xv_opaque) {
  if (active_w != frame3) Sizer(frame3);
  fr = fr + s;
  if (fr > kTop) fr = kTop;
  FR = fnumber(fr);
  if (FR > kTopFNumber) FR = kTopFNumber;
  fm::SetFreq(1, static_cast<unsigned>(FR));
  show_frequency();
}

// No upper bound here: from 765 a step down gives up to 1002.
void freqd(Xv_opaque) {
  if (active_w != frame3) Sizer(frame3);
  fr = fr - s;
  if (fr < 0.0f) fr = 1.0f;
  FR = fnumber(fr);
  fm::SetFreq(1, static_cast<unsigned>(FR));
  show_frequency();
}

void FS(Xv_opaque obj) {
  const int item = obj->v.ssetting.sel_setting;
  if (item >= 1 && item <= 6) s = kSteps[item - 1];
}

void OCT(Xv_opaque obj) {
  if (ocgo == 0) {
    // The widget already holds the refused item, so it is put back to oldset before the redraw.
    setting2->v.ssetting.sel_setting = oldset;
    open_window(frame1);
    draw_object(setting2, 1);
    open_window(frame2);
    ttysw_output(tty1, "SWEEP ONLY WITHIN ONE MULTIPLIER\r\n");
    pc::delay(2000);
    close_window(frame2);
    return;
  }
  set = obj->v.ssetting.sel_setting;
  fm::SetOct(1, static_cast<unsigned char>(set));
  if (set >= 1 && set <= 7) {
    // Compared before oc is overwritten; choosing the same multiplier again does not call
    // store_afresh.
    if (kFactors[set - 1] != oc) store_afresh();
    oc = kFactors[set - 1];
  }
  oldset = set;
  Sizer(frame3);
}

void take_multiplier(float value) {
  // Matched exactly: 4 is found at index 3 and becomes item 4, while 3 is not found and changes
  // nothing.
  const auto found = std::find(std::begin(kFactors), std::end(kFactors), value);
  if (found == std::end(kFactors)) return;
  const int item = static_cast<int>(found - std::begin(kFactors)) + 1;
  if (item == set && value == oc) return;
  set = oldset = item;
  setting2->v.ssetting.sel_setting = item;
  fm::SetOct(1, static_cast<unsigned char>(set));
  oc = value;
  input::cursor_off();
  draw_in_place(frame1, [] { draw_object(setting2, 1); });
  if (frame3->v.sframe.mapped) draw_in_place(frame3, [] { Sizer(frame3); });
}

void aan(Xv_opaque) {
  fm::KeyOn(1);
  discolor = 12;
  Sizer(frame3);
}

void uit(Xv_opaque) {
  fm::KeyOff(1);
  discolor = 10;
  Sizer(frame3);
}

}  // namespace app
