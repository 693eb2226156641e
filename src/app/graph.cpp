/*
 * Turns the stored level table into a picture and lets the pointer read frequencies back off it.
 * Drawing and reading share one scale: 540 pixels from x 30 hold tel points, and neighbouring
 * points lie one F-number apart, counted up or down from swstart. graf clears the viewport and
 * paints grid, axes and traces; CURm then finds the trace again by its pixel colour, so the
 * colours are part of the logic. meetmul measures into column grt and then moves on to the next.
 */
#include "app/graph.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/display.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"
#include "fm/fmdrv.h"
#include "pc/digitizer/readings.h"
#include "pc/display/graphics.h"
#include "pc/dos/process.h"

namespace app {

using namespace toolkit;

unsigned char gray[kPoints][kColumns];
int tel = 1;
int grt = 0;
int gri = 1;
int CUg = 1;
int hx = 0, hy = 0;

namespace {

// The store as start-up leaves it.
void empty_store() {
  for (auto& point : gray) std::fill(std::begin(point), std::end(point), 0);
  tel = 1;
  grt = 0;
  pc::clear_readings();
}

}  // namespace

// Unlike store_afresh this touches no window, and it also puts back the grid and cursor switches
// and the mark position.
void reset_graph() {
  empty_store();
  gri = 1;
  CUg = 1;
  hx = hy = 0;
}

namespace {

constexpr int kTrace = 9, kMark = 13, kLabel = 14;

// One level is two pixels, and level 255 lands at y 15. Level 122 gives 281, already below the
// horizontal axis at 280.
int y_of(int level) {
  return 525 - 2 * level;
}

// A count no measurement leaves and no file loads: the graph would show
// its frame without traces rather than divide by nothing.
bool points_shown() {
  return tel >= 1 && tel <= kPoints;
}

void draw_grid() {
  pc::setcolor(15);
  pc::setlinestyle(pc::DASHED_LINE, 0, pc::NORM_WIDTH);
  // These lines run on to y 285, past the axis, as ticks for the frequencies that draw_axes
  // writes.
  for (int x = 30; x <= 570; x += 60) pc::line(x, 0, x, 285);
  for (int x = 60; x <= 540; x += 60) pc::line(x, 0, x, 280);
  for (int y = 30; y <= 270; y += 30) pc::line(24, y, 600, y);
  if (!scop) {
    pc::setcolor(4);
    pc::line(22, 10, 600, 10);
  }
  // Back to solid, or the axes and traces that follow would come out dashed.
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
}

// `per_30px`: F-numbers per 30 pixels, negative for a sweep downwards.
void draw_axes(float per_30px) {
  pc::setcolor(14);
  pc::line(22, 0, 22, 290);
  pc::line(10, 280, 600, 280);
  pc::setcolor(15);
  pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
  char text[32];
  std::snprintf(text, sizeof text, "Hz %.1f",
                static_cast<double>(hertz(static_cast<float>(swstart))));
  pc::outtextxy(2, 290, text);
  if (points_shown()) {
    for (int k = 2; k <= 18; k += 2) {
      std::snprintf(text, sizeof text, "%.1f",
                    static_cast<double>(hertz(static_cast<float>(swstart) + k * per_30px)));
      // The label for k belongs to x = 30 + 30 * k and starts 18 pixels left of it: k 2 marks x 90
      // and is written at 72.
      pc::outtextxy(72 + 30 * (k - 2), 290, text);
    }
  }
  pc::outtextxy(2, 8, "MAX");
  pc::outtextxy(2, 265, "volt");
}

// The pen starts at point 1. With first 2 the line runs on from there and leaves point 0 out; with
// first 0 it goes back to point 0 and then forward again.
void draw_column(int c, int first, float a) {
  pc::moveto(static_cast<int>(a + 30), y_of(gray[1][c]));
  int i = first;
  do {
    pc::lineto(static_cast<int>(i * a + 30), y_of(gray[i][c]));
    ++i;
  } while (i < tel);
  pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 1);
}

// Matches column 0 outside scope mode; the other columns and the scope's trace are drawn in other
// colours.
bool trace_at(int x, int y) {
  return pc::getpixel(x, y) == kTrace || pc::getpixel(x, y + 1) == kTrace ||
         pc::getpixel(x, y - 1) == kTrace;
}

}  // namespace

void store_afresh() {
  empty_store();
  close_window(frame8);
}

void graf(Xv_opaque) {
  if (lo == 1) return;
  const float a = points_shown() ? 540.0f / static_cast<float>(tel) : 540.0f;
  // With tel 270, a is 2 pixels per point, so 30 pixels span 15 F-numbers.
  float per_30px = 30.0f / a;
  if (swstart > swstop) per_30px = -per_30px;
  pc::clearviewport();
  if (gri == 1) draw_grid();
  if (!scop) draw_axes(per_30px);
  if (!points_shown()) {
    pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 1);
    return;
  }
  pc::setcolor(scop ? 11 : kTrace);
  draw_column(0, 2, a);
  if (grt == 0) return;
  for (int c = 1; c <= grt - 1; ++c) {
    pc::setcolor(c + 9);
    draw_column(c, 0, a);
  }
}

void grid(Xv_opaque) {
  gri = !gri;
  graf();
}

void redr(Xv_opaque) {
  graf();
}

void CURGo(Xv_opaque) {
  CUg = !CUg;
}

void CURm(Xv_opaque) {
  if (!points_shown()) return;
  // Pixels per F-number, signed by the sweep's direction. With tel 270, x 130 reads 100 + 100 / 2
  // = 150 for a sweep up from 100, and 400 - 50 = 350 for a sweep down from 400.
  float g = 540.0f / static_cast<float>(tel);
  if (swstart > swstop) g = -g;
  wait_sync();
  xv_set(frame8, graftitel);
  // Wipes the last mark and gives its foot the trace colour again, so the trace can still be found
  // there. A foot in the label colour belongs to a clicked label, which stays.
  if (pc::getpixel(hx, hy) != kLabel) {
    pc::setcolor(0);
    pc::line(hx, hy, hx, hy - 4);
    pc::putpixel(hx, hy, kTrace);
  }
  const int x = ie_locx, y = ie_locy;
  if (ie_code == kPointerMoved && CUg == 1 && trace_at(x, y)) {
    hx = x;
    hy = y;
    if (!(pc::getpixel(x, y) == kLabel && pc::getpixel(x, y + 1) != kLabel &&
          pc::getpixel(x, y - 1) != kLabel)) {
      pc::setcolor(kMark);
      pc::line(x, y, x, y - 4);
    }
    // A trace of an earlier sweep's points read against new limits can
    // reach past the chip's F-numbers; the generator stops at its ends, so
    // that no sweep limit marked from here lies beyond them.
    const float f = std::clamp(static_cast<float>(swstart) + static_cast<float>(x - 30) / g, 0.0f,
                               static_cast<float>(kMaxFNumber));
    FR = static_cast<int>(f);
    fm::SetFreq(1, static_cast<unsigned>(FR));
    xv_set(frame3, "frequency");
    drawdis(hertz(f), 0.0f, kMark, 0, siz);
    pc::delay(200);
    wait_sync();
    xv_set(frame8, graftitel);
  } else if (ie_code == kLeftPressed &&
             (trace_at(x, y) || pc::getpixel(x, y + 2) == kTrace ||
              pc::getpixel(x + 1, y) == kTrace || pc::getpixel(x - 1, y) == kTrace)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\r\n",
                  static_cast<double>(hertz(static_cast<float>(swstart) + (x - 30) / g)));
    open_window(frame8);
    pc::setcolor(kLabel);
    pc::line(x, y, x, y - 8);
    pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
    pc::outtextxy(x - 10, y - 15, text);
    pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 1);
  }
}

void meetmul(Xv_opaque) {
  if (swstart == swstop) return;
  // After the seventh sweep grt is 7, and the next one starts over at column 0.
  if (grt == kColumns) grt = 0;
  // "Sweep 1" to "Sweep 7": grt is 0 to 6 here.
  std::snprintf(swetekst, sizeof swetekst, "Sweep %c", static_cast<char>('1' + grt));
  xv_set(frame7, swetekst);
  swmes();
  // Raised only after the measurement, because swmes fills column grt.
  ++grt;
}

}  // namespace app
