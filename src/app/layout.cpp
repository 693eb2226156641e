/*
 * Creates the program's frames and controls and ties each control to the handler it calls. The
 * creating calls name no parent: a control goes with the frame made before it, and an item with
 * the setting made before it, so the order of the calls is the structure. The handles are globals
 * that other files use to open, title and redraw windows, which means build_windows has to run
 * before any handler does. The short handlers at the end open or close one frame each, apart from
 * close8, which also brings the main frame up.
 */
#include "app/layout.h"

#include <cstdio>

#include "app/correct.h"
#include "app/files.h"
#include "app/graph.h"
#include "app/level.h"
#include "app/measure.h"
#include "app/pcx.h"
#include "app/printout.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"

namespace app {

using namespace toolkit;

Xv_opaque frame1, frame2, frame3, frame4, frame5, frame6, frame7, frame8, frame9, frame10, frame11,
    frame12;
Xv_opaque button1, button2, button3, button4, button5, button6, button7, button8, button9, button10,
    button13, button15, button16, button17, button20, button21, button22, button23, button25,
    button26, button27, button28, button29, button30, button31, button32, button33, button34,
    button35, button36, button37, button39, button40;
Xv_opaque setting1, setting2, setting3, setting4, setting5, setting6, setting7, setting8, setting9;
Xv_opaque canvas1, canvas2, canvas3, canvas4, canvas5;
Xv_opaque tty1, tty2, tty3;
Xv_opaque text1, text2, text3;

// Only forgets the handles; no window is closed or freed here. The list is kept by hand, so a new
// handle has to be added to it as well as to the header and the definitions above.
void reset_layout() {
  for (Xv_opaque* handle :
       {&frame1,   &frame2,   &frame3,   &frame4,   &frame5,   &frame6,   &frame7,   &frame8,
        &frame9,   &frame10,  &frame11,  &frame12,  &button1,  &button2,  &button3,  &button4,
        &button5,  &button6,  &button7,  &button8,  &button9,  &button10, &button13, &button15,
        &button16, &button17, &button20, &button21, &button22, &button23, &button25, &button26,
        &button27, &button28, &button29, &button30, &button31, &button32, &button33, &button34,
        &button35, &button36, &button37, &button39, &button40, &setting1, &setting2, &setting3,
        &setting4, &setting5, &setting6, &setting7, &setting8, &setting9, &canvas1,  &canvas2,
        &canvas3,  &canvas4,  &canvas5,  &tty1,     &tty2,     &tty3,     &text1,    &text2,
        &text3})
    *handle = nullptr;
}

namespace {

// A label longer than the record's buffer is cut to it.
void label(Xv_opaque w, const char* text) {
  // The precision leaves one byte of the buffer for the closing null. The text is copied, so a
  // later change to the source string does not reach the label.
  std::snprintf(w->xv_label, sizeof w->xv_label, "%.*s", static_cast<int>(sizeof w->xv_label) - 1,
                text);
}

// The first pair of sizes is the frame's own, the second its minimum. The graph window passes 639
// by 335 for both.
Xv_opaque make_frame(const char* text, int x, int y, int dx, int dy, int dxmin, int dymin,
                     int colour) {
  Xv_opaque f = xv_create(frame);
  label(f, text);
  f->x = x;
  f->y = y;
  f->dx = dx;
  f->dy = dy;
  f->v.sframe.dxmin = dxmin;
  f->v.sframe.dymin = dymin;
  f->fore_color = colour;
  return f;
}

// Leaves height and colour as xv_create set them; make_button fills them in for the controls of
// the main frame. A control without a handler of its own gets the toolkit's nothing.
Xv_opaque make_control(xv_package kind, const char* text, int x, int y,
                       xv_handler notify = nothing) {
  Xv_opaque w = xv_create(kind);
  label(w, text);
  w->x = x;
  w->y = y;
  w->notify_handler = notify;
  return w;
}

Xv_opaque make_button(const char* text, int x, int y, int dy, int colour, xv_handler notify) {
  Xv_opaque b = make_control(button, text, x, y, notify);
  b->dy = dy;
  b->fore_color = colour;
  return b;
}

// The items are held by reference: they are string literals.
template <std::size_t N>
Xv_opaque make_setting(const char* text, int x, int y, int dy, int colour,
                       const char* const (&items)[N], int start, xv_handler notify) {
  Xv_opaque s = xv_create(setting);
  label(s, text);
  s->x = x;
  s->y = y;
  s->dy = dy;
  s->fore_color = colour;
  // Selections are counted from 1 in this order. Handlers and keys.cpp go by that number and not
  // by the text, so moving an item changes what a selection means.
  for (const char* item : items) item_create(item);
  s->v.ssetting.exclusive = 1;
  // Storing the number calls no handler. The choice shown at the start therefore has to agree with
  // the value the program starts with.
  s->v.ssetting.sel_setting = start;
  s->notify_handler = notify;
  return s;
}

// Gives stop the parameter a notify handler must have; AltX calls stop directly.
void stop_handler(Xv_opaque) {
  stop();
}

const char* const kWaveforms[] = {"SINE", "WAVE1", "WAVE2", "WAVE3"};
const char* const kSweepTimes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kSweepFactors[] = {"1", "2", "3", "4", "5", "10", "20", "50", "100", "1000"};
// The first item is a half, so the number of an item is one more than its label from "1" on: item
// 4 reads "3".
const char* const kMultipliers[] = {"0.5", "1", "2", "3", "4", "5", "6"};
// The arrow keys stop at item 6, the last one here. A longer or shorter list needs the same change
// to the limit of the same name in keys.cpp.
const char* const kSteps[] = {"1", "2", "5", "10", "20", "100"};
const char* const kCorrection[] = {"Nor", "Cor"};
const char* const kLaw[] = {"LIN", "log"};
// Shared by the on and off times of the burst, so a change here alters both settings.
const char* const kBurstTimes[] = {"10", "20", "50", "100", "200", "1S", "5S"};

void build_other_frames() {
  frame2 = make_frame("help..help", 300, 300, 200, 99, 99, 99, 0);
  tty1 = make_control(tty, "", 0, 0);

  // firror opens this frame, writes into its pane and closes it after the beeps, so it has no
  // close button.
  frame10 = make_frame("Demo Beep", 100, 100, 220, 100, 99, 99, 4);
  tty3 = make_control(tty, "", 0, 0);

  frame6 = make_frame("help", 300, 20, 300, 220, 99, 99, 0);
  // help writes its text here the first time the window comes up, and later calls do not write it
  // again.
  tty2 = make_control(tty, "", 12, 0);
  button22 = make_control(button, "-", 0, 0, close6);

  // The graph cursor and the reference frequency key show their numbers in this frame.
  frame3 = make_frame("frequency", 0, 350, 350, 125, 50, 50, 0);
  button17 = make_control(button, "-", 0, 0, close3);
  canvas1 = make_control(canvas, "", 12, 0, Sizer);

  // The label is a copy of swetekst made now. meetmul rewrites the string for each sweep and has
  // to pass it on with xv_set.
  frame7 = make_frame(swetekst, 100, 375, 450, 175, 99, 99, 0);
  button23 = make_control(button, "-", 0, 0, close7);
  button21 = make_control(button, "Z", 0, 15, Z);
  canvas4 = make_control(canvas, "", 12, 0);

  // The canvas starts at x 12, which leaves a strip on the left for the one-letter buttons, set 20
  // pixels apart.
  frame8 = make_frame(graftitel, 0, 0, 639, 335, 639, 335, 15);
  button25 = make_control(button, "-", 0, 0, close8);
  button26 = make_control(button, "T", 0, 20, open9);
  button29 = make_control(button, "G", 0, 40, grid);
  button30 = make_control(button, "P", 0, 60, print);
  button31 = make_control(button, "R", 0, 80, redr);
  button32 = make_control(button, "C", 0, 100, CURGo);
  button33 = make_control(button, "X", 0, 120, open11);
  button34 = make_control(button, "S", 0, 140, open12);
  // The picker is not kept: loadmenu builds it from the directory at each press and frees it after
  // the choice.
  button35 = make_control(button, "L", 0, 160, loadmenu);
  button40 = make_control(button, "O", 0, 180, Scope);
  canvas5 = make_control(canvas, "", 12, 0, graf);
  // Two handlers serve this canvas: graf repaints the whole graph, while CURm takes the pointer
  // events and reads them from the toolkit's ie_ variables, not from its argument.
  canvas5->event_handler = CURm;

  frame9 = make_frame("graph title text", 0, 0, 150, 60, 99, 50, 0);
  text1 = make_control(textfield, ":", 0, 20, gratext);
  button27 = make_control(button, "-", 0, 0, close9);

  frame11 = make_frame("pcx filename", 0, 100, 120, 60, 99, 50, 0);
  text2 = make_control(textfield, ":", 0, 20, pcxname);
  button36 = make_control(button, "-", 0, 0, close11);

  frame12 = make_frame("save filename", 0, 120, 120, 60, 99, 50, 0);
  // savename reads the typed text from this record. It closes the window only after a successful
  // save, so a refused name leaves it open for another try.
  text3 = make_control(textfield, ":", 0, 20, savename);
  button37 = make_control(button, "-", 0, 0, close12);

  frame4 = make_frame("start/stop", 200, 10, 300, 210, 99, 99, 9);
  canvas2 = make_control(canvas, "", 0, 0);

  frame5 = make_frame("attenuation in dB", 400, 350, 200, 125, 50, 50, 8);
  button20 = make_control(button, "-", 0, 0, close5);
  canvas3 = make_control(canvas, "", 12, 0, LSizer);
}

void build_main_frame() {
  frame1 = make_frame(titel, 0, 0, 639, 250, 50, 50, 15);
  frame1->v.sframe.adjust_exit = 0;
  button15 = make_button("BURST GO", 280, 180, 40, 14, burstgo);
  button13 = make_button("SweepMul", 500, 132, 30, 9, meetmul);
  // Shares its handler with the Z button of the sweep window: both bring up the graph.
  button39 = make_button("   GraphWindow   ", 427, 166, 15, 9, Z);
  button40 = make_button("   Scope   ", 445, 200, 15, 11, Scope);
  button10 = make_button("SWEEP GO", 425, 90, 30, 9, sweepgo);
  button16 = make_button("SGshowfr", 500, 90, 30, 9, sweepgofr);
  button28 = make_button("SweepGra", 425, 132, 30, 9, SWgo);
  setting9 = make_setting("", 350, 100, 12, 9, kLaw, 1, SetSwlo);
  setting6 = make_setting("waveform", 150, 0, 12, 0, kWaveforms, 1, Setwave);
  setting4 = make_setting("sweeptimex", 100, 125, 12, 9, kSweepFactors, 1, sweeptx);
  setting3 = make_setting("sweeptime ", 100, 100, 12, 9, kSweepTimes, 1, sweeptime);
  button9 = make_button("SWEEP start", 0, 100, 15, 1, sweepd);
  button8 = make_button("SWEEP stop ", 0, 125, 15, 9, sweepu);
  // Starts at item 2, the multiplier 1. The number keys move this selection and call OCT with the
  // same record, so key and mouse end in one handler.
  setting2 = make_setting("MULTIPLIER", 200, 25, 20, 0, kMultipliers, 2, OCT);
  button7 = make_button("level -", 550, 50, 12, 8, leveld);
  button6 = make_button("level +", 550, 25, 12, 8, levelu);
  setting1 = make_setting("FS", 0, 50, 12, 0, kSteps, 1, FS);
  // The F8 key redraws this setting even while other frames lie over the main one.
  setting5 = make_setting("GraCor", 305, 150, 12, 9, kCorrection, 1, SetCor);
  button5 = make_button("FREQ down", 90, 25, 20, 0, freqd);
  button4 = make_button("FREQ up  ", 0, 25, 20, 0, frequ);
  button3 = make_button("STOP", 550, 0, 12, 0, stop_handler);
  button2 = make_button("OFF", 60, 0, 12, 2, uit);
  button1 = make_button(" ON", 20, 0, 12, 4, aan);
  setting7 = make_setting("burstTIMEon ", 0, 180, 12, 14, kBurstTimes, 1, burston);
  setting8 = make_setting("burstTIMEoff", 0, 205, 12, 14, kBurstTimes, 1, burstoff);
}

}  // namespace

// Run once, before the first event: until then the handles are null, and the handlers use them
// without a check.
void build_windows() {
  build_other_frames();
  build_main_frame();
}

void close3(Xv_opaque) {
  close_window(frame3);
}
void close5(Xv_opaque) {
  close_window(frame5);
}
void close6(Xv_opaque) {
  close_window(frame6);
}
void close7(Xv_opaque) {
  close_window(frame7);
}
// Reopens the main frame so that it is on top once the graph is gone, whatever else was open.
void close8(Xv_opaque) {
  close_window(frame8);
  open_window(frame1);
}
void close9(Xv_opaque) {
  close_window(frame9);
}
void close11(Xv_opaque) {
  close_window(frame11);
}
// Called by the window's button and by savename, which passes null; the argument is not used.
void close12(Xv_opaque) {
  close_window(frame12);
}
void Z(Xv_opaque) {
  open_window(frame8);
}
void open9(Xv_opaque) {
  open_window(frame9);
}
// Reached from the X button of the graph window and from AltP, which passes null.
void open11(Xv_opaque) {
  open_window(frame11);
}
void open12(Xv_opaque) {
  open_window(frame12);
}

}  // namespace app
