// Every window and control of the program, built once at start-up, and the
// small handlers that open and close windows.
#pragma once

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

extern Xv_opaque frame1, frame2, frame3, frame4, frame5, frame6, frame7, frame8, frame9, frame10,
    frame11, frame12;
extern Xv_opaque button1, button2, button3, button4, button5, button6, button7, button8, button9,
    button10, button13, button15, button16, button17, button20, button21, button22, button23,
    button25, button26, button27, button28, button29, button30, button31, button32, button33,
    button34, button35, button36, button37, button39, button40;
extern Xv_opaque setting1, setting2, setting3, setting4, setting5, setting6, setting7, setting8,
    setting9;
extern Xv_opaque canvas1, canvas2, canvas3, canvas4, canvas5;
extern Xv_opaque tty1, tty2, tty3;
extern Xv_opaque text1, text2, text3;
// Every handle above back to null, as its definition gives.
void reset_layout();

// Call it once: a second call would create every window again and overwrite the handles of the
// first set.
void build_windows();

// The handlers from here on ignore their argument, so other code may call them with nullptr, as
// savename does with close12 and Alt+P with open11.
void close3(Xv_opaque);
void close5(Xv_opaque);
void close6(Xv_opaque);
void close7(Xv_opaque);
void close8(Xv_opaque);
void close9(Xv_opaque);
void close11(Xv_opaque);
void close12(Xv_opaque);
void Z(Xv_opaque);
void open9(Xv_opaque);
void open11(Xv_opaque);
void open12(Xv_opaque);

}  // namespace app
