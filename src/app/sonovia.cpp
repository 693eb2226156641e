/*
 * Holds the generator state and takes the program from a text title screen through graphics, sound
 * and windows into the toolkit's event loop. The order of the setup matters: init_sound programs
 * voice 1 from set and FR, and the key handler and windows are in place before the loop starts.
 * stop, hooked in first as the close handler, resets the chip and restores text mode.
 */
#include "app/sonovia.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/correct.h"
#include "app/keys.h"
#include "app/layout.h"
#include "app/tone.h"

#include "fm/fmdrv.h"
#include "input/tick.h"
#include "pc/bios/keyboard.h"
#include "pc/display/graphics.h"
#include "pc/dos/conio.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace app {

using pc::delay;
using pc::inportb;

float fr = 440.0f;
float s = 1.0f;
int FR = 577;
const float om = base::kFNumbersPerHz;
float oc = 1.0f;
int set = 2;
int oldset = 2;
int lev = 0, co = 0;
int discolor = 10;
int siz = 2;
int on = 0;
int burn = 0, burf = 0;
fm::sbInst test = {};
int prkeus = 0;
constexpr char kTitle[] = "Sonovia 1.43  ";
const char* titel = kTitle;
char swetekst[12] = "SweepGraf";
char graftitel[64] = "Graph";

void reset_sonovia() {
  fr = 440.0f;
  s = 1.0f;
  FR = 577;
  oc = 1.0f;
  set = 2;
  oldset = 2;
  lev = co = 0;
  discolor = 10;
  siz = 2;
  on = 0;
  burn = burf = 0;
  test = {};
  prkeus = 0;
  titel = kTitle;
  // strncpy fills the rest of the array with zeros, so nothing of a longer earlier label stays
  // behind.
  std::strncpy(swetekst, "SweepGraf", sizeof swetekst);
  std::strncpy(graftitel, "Graph", sizeof graftitel);
}

namespace {

constexpr int kBlack = 0, kBlue = 1, kYellow = 14;

void title_screen() {
  pc::window(1, 1, 80, 25);
  pc::textbackground(kBlack);
  pc::clrscr();
  pc::window(11, 5, 70, 18);
  pc::_setcursortype(pc::_NOCURSOR);
  pc::textbackground(kBlue);
  pc::textcolor(kYellow);
  pc::clrscr();
  pc::gotoxy(22, 5);
  pc::cputs(titel);
  pc::gotoxy(13, 8);
  pc::cputs("version of 21-9-1999");
  delay(2500);
}

}  // namespace

void main(int argc, char** argv) {
  pc::current().set_close_handler(stop);
  if (argc > 1) {
    const int port = std::atoi(argv[1]);
    if (port == 2) prkeus = 1;
  }
  title_screen();
  input::install_timer(screen);
  // A factor of 1 leaves a level as measured: with correction on, 200 becomes 128 + 72 * 1 = 200.
  for (float& factor : COR) factor = 1.0f;
  pc::registerfarbgidriver(pc::EGAVGA_driver_far);
  pc::registerfarbgifont(pc::small_font_far);
  toolkit::xv_init(0, 9);
  init_sound();
  toolkit::interposer = Keys;
  build_windows();
  toolkit::open_window(frame1);
  toolkit::xv_main_loop(frame1);
  std::fflush(nullptr);
}

void init_sound() {
  fm::DetectFM();
  fm::ResetFM();
  fm::SetConn(1, 0);
  fm::SetFeedBk(1, 0);
  fm::SetConn(1, 1);
  fm::CopyDefInst(test);
  test.modParams = test.carParams = 0x20 | kToneMultiple;  // sustained
  test.modScalOut = test.carScalOut = 0x00;
  // On an OPL chip this is the fastest attack without decay, and 0x0F below the loudest sustain
  // with the fastest release, so the tone starts and stops at once.
  test.modAttkDec = test.carAttkDec = 0xF0;
  test.modSustRel = test.carSustRel = 0x0F;
  test.modWaveSel = test.carWaveSel = 0x00;
  test.feedBkConn = 0x00;
  fm::ProgramChange(1, &test);
  fm::SetOct(1, static_cast<unsigned char>(set));
  fm::SetFreq(1, static_cast<unsigned>(FR));
}

void stop() {
  fm::ResetFM();
  pc::restorecrtmode();
  pc::_setcursortype(pc::_NORMALCURSOR);
  pc::exit(0);
}

void screen() {}

// Bit 3 of the VGA status port is set during vertical retrace. The first loop lets a retrace
// already under way pass, so the return comes at the start of a new one.
void wait_sync() {
  while (inportb(0x3DA) & 0x08) {
  }
  while (!(inportb(0x3DA) & 0x08)) {
  }
}

void tiny_delay(int d) {
  while (d > 0) {
    --d;
    pc::loop_cycle();
  }
}

int max(int a, int b) {
  return a > b ? a : b;
}

}  // namespace app
