#include "app/correct.h"

#include <algorithm>
#include <cmath>

#include "app/graph.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "fm/fmdrv.h"

namespace app {

using namespace toolkit;

float COR[kCorrectionPoints];
int COr = 0;
int ir = 0;
float ijkfreq = 500.0f;

void SetCor(Xv_opaque obj) {
  COr = obj->v.ssetting.sel_setting == 1 ? 0 : 1;
}

// Runs through all 998 points whatever is pressed.
void swcor(Xv_opaque) {
  if (!sweep_memory()) return;
  swstart = 1;
  SS = 1.0f;
  swstop = 999;
  setting5->v.ssetting.sel_setting = 1;
  SetCor(setting5);
  xv_set(frame1, titel);
  draw_object(setting5, 1);
  fm::SetOct(1, 7);
  tel = 0;
  XS = 0.0f;
  PL = 435.0f / static_cast<float>(std::abs(swstart - swstop));
  fm::KeyOn(1);
  close_window(frame3);
  start_trace(9);
  // After seven multi-sweeps grt is 7, one past the store: the reference
  // then goes where the eighth multi-sweep would, column 0.
  const int column = grt < kColumns ? grt : 0;
  while (SS != static_cast<float>(swstop)) {
    measure_point(column);
    SS = SS + 1;
  }
  fm::KeyOff(1);
  end_sweep();
  // A reference frequency past the store's points (possible from the
  // highest multiplier) takes its last point.
  const int n =
      std::clamp(static_cast<int>(ijkfreq / 32.0 * static_cast<double>(om)), 0, kPoints - 1);
  // The factors are ratios of the signals above the zero, which the
  // measurements scale. A point with no signal counts as a signal of 1; a
  // reference with none gives factors of 0.
  const int r = std::max(gray[n][column] - kZeroLevel, 0);
  for (int i = 1; i <= 997; ++i) {
    const int v = std::max(gray[i][column] - kZeroLevel, 1);
    COR[i] = static_cast<float>(r) / static_cast<float>(v);
  }
  // The sweep's 998 levels fill points 0 to 997: position 998 has no level
  // of its own (its point holds whatever an earlier sweep left) and takes
  // its neighbour's factor.
  COR[998] = COR[997];
  fm::SetOct(1, static_cast<unsigned char>(set));
}

}  // namespace app
