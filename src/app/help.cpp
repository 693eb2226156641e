#include "app/help.h"

#include "app/layout.h"
#include "app/sonovia.h"
#include "fm/fmdrv.h"
#include "pc/dos/process.h"

namespace app {

using namespace toolkit;

int bugo = 1;

void reset_help() {
  bugo = 1;
}

namespace {

const char kHelpText[] =
    "F1 help\r\n"
    "F2 Sweepstart\r\n"
    "F3 Sweepstop\r\n"
    "F4 SweepGo\r\n"
    "F5 SweepGo ShowFrequency\r\n"
    "F6 Print Graph\r\n"
    "F7 REFcorsweep\r\n"
    "F8 Cor on/off\r\n"
    "F9 GraphWindow\r\n"
    "F10 Sweepgraf\r\n"
    "ArrowUp Fre up\r\n"
    "ArrowDown Fre down\r\n"
    "Arrowleft/right FS1..100\r\n"
    " ~...6  Multiplier\r\n"
    " +/- level\r\n"
    "Enter  On/Off\r\n"
    "to stop Sweep or Burst :any key\r\n"
    "Esc CloseWindow\r\n"
    "AltF Reffreq\r\n"
    "AltM MultiGraph\r\n"
    "AltO Scope\r\n"
    "AltS ResetMultiGraph\r\n"
    "AltX Stop";

// F-number 1500 keeps its low ten bits on the chip: the beep sounds at 476.
constexpr unsigned kBeepFNumber = 1500;
constexpr unsigned char kBeepBlock = 5;

}  // namespace

// The text goes in once, when the window came up: a window refused for lack
// of memory gets it on a later F1.
void help() {
  if (bugo == 1) {
    open_window(frame6);
    if (active_w != frame6) return;
    ttysw_output(tty2, kHelpText);
    bugo = 0;
  } else {
    xv_set(frame6, "help");
  }
}

// The notice reads no input: keys typed meanwhile wait in the buffer.
void firror() {
  open_window(frame10);
  xv_set(frame10, "error");
  fm::SetFreq(1, kBeepFNumber);
  fm::SetOct(1, kBeepBlock);
  ttysw_output(tty3, " illegal filename!\r\n\r\n");
  for (int beep = 0; beep < 2; ++beep) {
    fm::KeyOn(1);
    pc::delay(200);
    fm::KeyOff(1);
    pc::delay(200);
  }
  pc::delay(1500);
  close_window(frame10);
  fm::SetFreq(1, static_cast<unsigned>(FR));
  fm::SetOct(1, static_cast<unsigned char>(set));
}

}  // namespace app
