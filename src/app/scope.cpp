#include "app/scope.h"

#include <cstdio>
#include <cstring>

#include "app/graph.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "pc/bios/keyboard.h"
#include "pc/display/graphics.h"
#include "pc/dos/process.h"
#include "sb/sbc.h"

namespace app {

using namespace toolkit;

int scop = 0;

namespace {

constexpr int kCapture = 450;
constexpr int kEsc = 27;
// The grid's 60 pixels are 50 samples at 1.2 pixels a sample.
constexpr int kSamplesPerDivision = 50;

// One sample in the upper half of the level range: 128 + s / 2.
int capture(int tb) {
  int h = 0;
  for (tel = 0; tel < kCapture; ++tel) {
    sb::dspwrite(0x20);
    h = sb::dspread() / 2 + 128;
    gray[tel][0] = static_cast<unsigned char>(h);
    tiny_delay(tb);
  }
  tel = kCapture;
  return h;
}

// The texts are sized for any value: tb and d have no upper bound.
void status(int tb, int d, int l, const char* time_base) {
  char text[48];
  std::snprintf(text, sizeof text, "+/- delay:%d", tb);
  pc::outtextxy(72, 290, text);
  std::snprintf(text, sizeof text, ",/. display rate:%d", d);
  pc::outtextxy(190, 290, text);
  pc::outtextxy(360, 290, l == 1 ? "L lock:off" : "L lock:on");
  pc::outtextxy(470, 290, time_base);
}

}  // namespace

// Keys are read here, not left for the event loop: only Esc ends the scope.
void Scope(Xv_opaque) {
  grt = 0;
  int tb = 50, d = 20, l = 0;
  int oh = -1;
  char shown[24] = "";  // the time base on the screen since the last repaint
  xv_set(frame8, "SCOPE");
  scop = 1;
  for (;;) {
    const long long start = pc::device_time_us();
    const int h = capture(tb);
    // The time base: the conversion's time as this capture took it, plus
    // the delay now set, so a key's new delay shows at once.
    const double conversion_us = static_cast<double>(pc::device_time_us() - start) / kCapture - tb;
    pc::delay(static_cast<unsigned>(d));
    bool repainted = false;
    if (h != oh || l == 1) {
      graf();
      repainted = true;
    }
    oh = h;
    if (pc::kbhit()) {
      const int ak = pc::getch();
      if (ak == kEsc) break;
      if (ak == '+') tb += 10;
      if (ak == '-') tb -= 10;
      if (tb < 0) tb = 0;
      if (ak == ',') --d;
      if (ak == '.') ++d;
      if (d < 5) d = 5;
      if (ak == 'l') l = 1 - l;
      graf();
      repainted = true;
    }
    char time_base[24];
    std::snprintf(time_base, sizeof time_base, "%.2f ms/div",
                  (conversion_us + tb) * kSamplesPerDivision / 1000.0);
    // The texts are drawn over what is there: a changed value needs a clear
    // canvas under it.
    if (!repainted && std::strcmp(time_base, shown) != 0) graf();
    std::snprintf(shown, sizeof shown, "%s", time_base);
    status(tb, d, l, time_base);
  }
  scop = 0;
}

}  // namespace app
