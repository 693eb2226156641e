#include "app/scope.h"

#include <cstdio>

#include "app/graph.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "pc/bios/keyboard.h"
#include "pc/digitizer/readings.h"
#include "pc/display/graphics.h"
#include "pc/dos/process.h"
#include "sb/sbc.h"

namespace app {

using namespace toolkit;

int scop = 0;

void reset_scope() {
  scop = 0;
}

namespace {

constexpr int kCapture = 450;
constexpr int kEsc = 27;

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
void status(int tb, int d, int l) {
  char text[48];
  std::snprintf(text, sizeof text, "+/- delay:%d", tb);
  pc::outtextxy(72, 290, text);
  std::snprintf(text, sizeof text, ",/. display rate:%d", d);
  pc::outtextxy(190, 290, text);
  pc::outtextxy(360, 290, l == 1 ? "L lock:off" : "L lock:on");
}

}  // namespace

// Keys are read here, not left for the event loop: only Esc ends the scope.
void Scope(Xv_opaque) {
  grt = 0;
  pc::clear_readings();
  int tb = 50, d = 20, l = 0;
  int oh = -1;
  xv_set(frame8, "SCOPE");
  scop = 1;
  for (;;) {
    const int h = capture(tb);
    pc::delay(static_cast<unsigned>(d));
    if (h != oh || l == 1) graf();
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
    }
    // Drawn over what is there: every change of a value comes after a
    // repaint that cleared the canvas.
    status(tb, d, l);
  }
  scop = 0;
}

}  // namespace app
