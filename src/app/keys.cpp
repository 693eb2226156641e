/*
 * Maps one key event, taken from ie_code, to handlers that the buttons and settings use as well. A
 * key for a setting first moves the selection, then passes the record to its handler and redraws
 * it, so that the window shows what the key chose. Where a covered frame must be drawn,
 * draw_in_place raises it and puts the covering frames back.
 */
#include "app/keys.h"

#include <vector>

#include "app/correct.h"
#include "app/display.h"
#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/level.h"
#include "app/measure.h"
#include "app/printout.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"
#include "input/mickey.h"
#include "pc/dos/process.h"
#include "toolkit/wintk.h"

namespace app {

using namespace toolkit;
using input::cursor_off;

namespace {

// Event codes: a character, or kExtendedKey + the scan code of a key without one.
enum : int {
  kEnter = 13,
  kEsc = 27,
  kPlus = 43,
  kMinus = 45,
  kGrave = 96,
  kUp = kExtendedKey + 72,
  kDown = kExtendedKey + 80,
  kLeft = kExtendedKey + 75,
  kRight = kExtendedKey + 77,
  kF1 = kExtendedKey + 59,
  // Counted on from kF1, so the order matters: kF10 comes out as kExtendedKey + 68.
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kAltF = kExtendedKey + 33,
  kAltM = kExtendedKey + 50,
  kAltO = kExtendedKey + 24,
  kAltP = kExtendedKey + 25,
  kAltS = kExtendedKey + 31,
  kAltX = kExtendedKey + 45,
};

// Has to equal the number of items in the FS setting built in layout.cpp.
constexpr int kSteps = 6;

// k counts the setting's items from 1. The selection is written before the call because OCT is
// handed only the record.
void multiplier(int k) {
  setting2->v.ssetting.sel_setting = k;
  xv_set(frame1, titel);
  OCT(setting2);
  cursor_off();
  open_window(frame1);
  draw_object(setting2, 1);
}

// Stops at both ends without wrapping: a step right from item 6 stays at 6, and FS is still
// called.
void step(int by) {
  int k = setting1->v.ssetting.sel_setting + by;
  if (k < 1) k = 1;
  if (k > kSteps) k = kSteps;
  setting1->v.ssetting.sel_setting = k;
  FS(setting1);
  cursor_off();
  xv_set(frame1, titel);
  draw_object(setting1, 1);
}

// GraCor is drawn in the main frame; the stacking stays the one the Back
// made.
void correction() {
  // Item 1 is Nor and item 2 is Cor, so a non-zero COr picks Nor and zero picks Cor: the key works
  // as a toggle.
  setting5->v.ssetting.sel_setting = COr != 0 ? 1 : 2;
  Back();
  SetCor(setting5);
  draw_in_place(frame1, [] { draw_object(setting5, 1); });
}

void reference_frequency() {
  ijkfreq = hertz(static_cast<float>(FR));
  xv_set(frame3, "frequency");
  drawdis(hertz(static_cast<float>(FR)), 0.0f, 15, 0, siz);
  pc::delay(500);
  drawdis(hertz(static_cast<float>(FR)), 0.0f, discolor, 0, siz);
}

}  // namespace

// Only the top frame is drawn into: the frame comes up for the drawing, then
// the frames that were over it go back over it in their order.
void draw_in_place(Xv_opaque frame, void (*draw)()) {
  // Collected before the open, after which active_w is the frame itself and the walk would find
  // nothing. The frame must already be in the stack, since the walk ends only at active_w. With
  // frame3 and then frame8 over frame1, reopening in list order leaves frame8 on top.
  std::vector<Xv_opaque> over;  // lowest first
  for (Xv_opaque f = frame; f != active_w;) {
    f = f->v.sframe.over;
    over.push_back(f);
  }
  open_window(frame);
  // An open can be refused; drawing then would land in another frame.
  if (active_w != frame) return;
  draw();
  for (Xv_opaque f : over) open_window(f);
}

// The event goes on to the toolkit unchanged whatever the command did.
void Keys() {
  switch (ie_code) {
    case kEnter:
      if (on != 0) {
        uit();
        on = 0;
      } else {
        aan();
        on = 1;
      }
      break;
    case kEsc:
      if (active_w != nullptr && active_w != frame1) close_window(active_w);
      break;
    case kPlus:
      cursor_off();
      levelu();
      break;
    case kMinus:
      cursor_off();
      leveld();
      break;
    case kGrave:
      cursor_off();
      multiplier(1);
      break;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
      cursor_off();
      // '3' gives 4, the item labelled 3, because item 1 is the 0.5 of the grave key.
      multiplier(ie_code - '1' + 2);
      break;
    case kUp:
      cursor_off();
      frequ();
      break;
    case kDown:
      cursor_off();
      freqd();
      break;
    case kLeft:
      cursor_off();
      step(-1);
      break;
    case kRight:
      cursor_off();
      step(+1);
      break;
    case kF1:
      if (active_w != frame6) {
        cursor_off();
        help();
      }
      break;
    case kF2:
      cursor_off();
      sweepd();
      break;
    case kF3:
      cursor_off();
      sweepu();
      break;
    case kF4:
      cursor_off();
      sweepgo();
      break;
    case kF5:
      cursor_off();
      sweepgofr();
      break;
    case kF6:
      print();
      break;
    case kF7:
      swcor();
      break;
    case kF8:
      correction();
      break;
    case kF9:
      cursor_off();
      open_window(frame8);
      break;
    case kF10:
      cursor_off();
      SWgo();
      break;
    case kAltF:
      reference_frequency();
      break;
    case kAltM:
      meetmul();
      break;
    case kAltO:
      Scope();
      break;
    case kAltP:
      open11(nullptr);
      break;
    case kAltS:
      // Only the count goes back. The levels stay until new sweeps overwrite them, and the next
      // AltM fills column 0.
      grt = 0;
      break;
    case kAltX:
      stop();
      break;
    default:
      break;
  }
}

}  // namespace app
