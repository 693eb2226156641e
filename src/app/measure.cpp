#include "app/measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "app/correct.h"
#include "app/graph.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "fm/fmdrv.h"
#include "pc/bios/keyboard.h"
#include "pc/digitizer/readings.h"
#include "pc/display/graphics.h"
#include "pc/dos/process.h"
#include "sb/sbc.h"

namespace app {

using namespace toolkit;

int gra[10];
int is = 0;
float XS = 0.0f;
float PL = 0.0f;

void reset_measure() {
  std::fill(std::begin(gra), std::end(gra), 0);
  is = 0;
  XS = 0.0f;
  PL = 0.0f;
}

namespace {

constexpr float kTraceWidth = 435.0f;

void begin(int colour) {
  SS = static_cast<float>(swstart);
  fm::SetFreq(1, static_cast<unsigned>(swstart));
  XS = 0.0f;
  PL = kTraceWidth / static_cast<float>(std::abs(swstart - swstop));
  fm::KeyOn(1);
  show_limits(1);
  start_trace(colour);
}

void next_point() {
  ++tel;
  if (tel > 999) tel = 1;
}

// A wrap of the continuous sweep starts a fresh pass at the trace's left.
void new_pass() {
  ir = 1;
  tel = 1;
  start_trace(9);
}

// The factor scales the signal above the zero, so that it holds at any
// level; a level with no signal stays. A level is one byte: a corrected
// level past full scale is full scale.
int corrected(int level, float factor) {
  if (level <= kZeroLevel) return level;
  const int signal = static_cast<int>(static_cast<float>(level - kZeroLevel) * factor);
  return std::min(kZeroLevel + signal, 255);
}

void finish() {
  ir = 1;
  fm::KeyOff(1);
  end_sweep();
}

}  // namespace

void measure_point(unsigned char& level, int column) {
  fm::SetFreq(1, static_cast<unsigned>(static_cast<int>(SS)));
  pc::delay(static_cast<unsigned>(del));
  XS = std::abs(SS - static_cast<float>(swstart)) * PL;
  level = static_cast<unsigned char>(testsb(static_cast<int>(SS)));
  pc::keep_reading(tel, column);
  next_point();
}

void start_trace(int colour) {
  open_window(frame7);
  pc::clearviewport();
  pc::setcolor(colour);
  pc::moveto(0, 126);
}

int testsb(int fri) {
  const int F = static_cast<int>(fri / static_cast<double>(om) * static_cast<double>(oc));
  const int samples = F < 100 ? 500 : F < 500 ? 300 : 50;
  int level = 0;
  for (int i = 0; i < samples; ++i) {
    sb::dspwrite(0x20);
    level = max(level, sb::dspread());
  }
  if (COr == 1) {
    // Frequencies past the table's last position take its last factor.
    while (ir < kCorrectionPoints - 1 && ir / static_cast<double>(om) * 32.0 < F) ++ir;
    level = corrected(level, COR[ir]);
  }
  gra[is] = level;
  int sum = 0;
  for (int g : gra) sum += g;
  const int m = sum / 10;
  if (tel > 11 && (level > m + 5 || level < m - 3)) level = m;
  if (XS <= kTraceWidth) {
    pc::lineto(static_cast<int>(XS), 255 - level);
    if (++is > 9) is = 0;
  }
  return level;
}

void SWgo(Xv_opaque) {
  grt = 0;
  std::strcpy(swetekst, "SweepGraf");
  swgomes();
}

void swgomes() {
  if (sweep_refused()) return;
  grt = 0;
  tel = 0;
  close_window(frame8);
  xv_set(frame7, swetekst);
  begin(9);
  do {
    sweepstep(new_pass);
    XS = std::abs(SS - static_cast<float>(swstart)) * PL;
    gray[tel][0] = static_cast<unsigned char>(testsb(static_cast<int>(SS)));
    pc::keep_reading(tel, 0);
    next_point();
  } while (!pc::kbhit());
  finish();
}

// Always linear, both limits measured; a key ends it only between passes.
void swmes() {
  if (sweep_refused()) return;
  tel = 0;
  close_window(frame8);
  begin(grt + 9);
  const int step = swstart < swstop ? 1 : -1;
  do {
    start_trace(grt + 9);
    tel = 0;
    for (SS = static_cast<float>(swstart); step > 0 ? SS <= swstop : SS >= swstop; SS += step) {
      measure_point(gray[tel][grt], grt);
    }
    // The next pass takes its factors from the table's start again, as a
    // wrap of the continuous sweep does.
    ir = 1;
  } while (!pc::kbhit());
  finish();
}

}  // namespace app
