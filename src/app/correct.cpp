#include "app/correct.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/graph.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "fm/fmdrv.h"
#include "pc/digitizer/readings.h"

namespace app {

using namespace toolkit;

float COR[kCorrectionPoints];
int COr = 0;
int ir = 0;
float ijkfreq = 500.0f;
unsigned char refgray[kReferencePoints];

void reset_correct() {
  std::fill(std::begin(COR), std::end(COR), 0.0f);
  COr = 0;
  ir = 0;
  ijkfreq = 500.0f;
  std::fill(std::begin(refgray), std::end(refgray), 0);
}

void SetCor(Xv_opaque obj) {
  COr = obj->v.ssetting.sel_setting == 1 ? 0 : 1;
}

// Runs through all 998 points whatever is pressed. Its levels are its own:
// the store's sweeps stay, unless they were measured over other limits
// than the reference leaves.
void swcor(Xv_opaque) {
  if (!sweep_memory()) return;
  if (swstart != 1 || swstop != 999) store_afresh();
  swstart = 1;
  SS = 1.0f;
  swstop = 999;
  setting5->v.ssetting.sel_setting = 1;
  SetCor(setting5);
  xv_set(frame1, titel);
  draw_object(setting5, 1);
  fm::SetOct(1, 7);
  // tel counts the reference's points for the spike filter, then counts the
  // store's again.
  const int stored = tel;
  tel = 0;
  XS = 0.0f;
  PL = 435.0f / static_cast<float>(std::abs(swstart - swstop));
  fm::KeyOn(1);
  close_window(frame3);
  start_trace(9);
  while (SS != static_cast<float>(swstop)) {
    measure_point(refgray[tel], pc::kReferenceReadings);
    SS = SS + 1;
  }
  tel = stored;
  fm::KeyOff(1);
  end_sweep();
  // A reference frequency past the last point measured (possible from the
  // highest multiplier) takes that point.
  const int n = std::clamp(static_cast<int>(ijkfreq / 32.0 * static_cast<double>(om)), 0,
                           kReferencePoints - 1);
  // The factors are ratios of the signals above the zero, which the
  // measurements scale. A point with no signal counts as a signal of 1; a
  // reference with none gives factors of 0.
  const int r = std::max(refgray[n] - kZeroLevel, 0);
  for (int i = 1; i < kReferencePoints; ++i) {
    const int v = std::max(refgray[i] - kZeroLevel, 1);
    COR[i] = static_cast<float>(r) / static_cast<float>(v);
  }
  // Position 998 has no level of its own: F-numbers 1 to 998 fill points 0
  // to 997. It takes its neighbour's factor.
  COR[kReferencePoints] = COR[kReferencePoints - 1];
  fm::SetOct(1, static_cast<unsigned char>(set));
}

}  // namespace app
