#include "app/printout.h"

#include <cstdio>

#include "app/layout.h"
#include "app/sonovia.h"
#include "input/mickey.h"
#include "pc/bios/bios_printer.h"
#include "pc/bios/keyboard.h"

namespace app {

using namespace toolkit;

pc::viewporttype GI;

void reset_printout() {
  GI = {};
}

namespace {

constexpr int kEsc = 0x1B;
constexpr int kPrintByte = 0, kStatus = 2;

// The bright colours print as a dot; the others leave the paper blank.
bool prints(unsigned colour) {
  switch (colour) {
    case 4:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

// Eight screen columns from x leftwards, top needle first, for row y.
int printbyte(int x, int y) {
  int b = 0;
  for (int i = 0; i < 8; ++i) {
    b <<= 1;
    if (prints(pc::getpixel(x - i, y))) b |= 1;
  }
  return b;
}

}  // namespace

void prtout(int kar) {
  pc::bios_printer(kPrintByte, static_cast<std::uint8_t>(kar), prkeus);
}

void prtstr(const char* text) {
  while (*text) prtout(static_cast<unsigned char>(*text++));
}

// Esc between print lines ends the page early; any other key is dropped.
void print(Xv_opaque) {
  if (active_w != frame8 || frame8->x != 0 || frame8->y != 0 || frame8->dy != 335) return;
  const int pstat = pc::bios_printer(kStatus, 0, prkeus);
  if (!(pstat & pc::kPrinterNotBusy)) return;
  prtstr("\x1B\x40");
  pc::getviewsettings(&GI);
  pc::setviewport(4, 0, 604, 300, 1);
  input::cursor_off();
  prtstr("\r\x1B\x33\x16");
  prtstr("\x1B\x55\x01");
  for (int i = 0; i < 10; ++i) prtout('\n');
  for (int x = 605; x >= 18; x -= 8) {
    prtstr("\x1BK\x90\x01");
    for (int i = 0; i < 65; ++i) prtout(0);
    for (int y = 0; y <= 334; ++y) prtout(printbyte(x, y));
    prtstr("\r\n");
    if (pc::kbhit() && pc::getch() == kEsc) break;
  }
  prtstr("\x1B\x40\x0C");
  pc::setviewport(GI.left, GI.top, GI.right, GI.bottom, GI.clip);
  input::cursor_on();
}

void gratext(Xv_opaque obj) {
  std::snprintf(graftitel, sizeof graftitel, " %s", obj->v.stextfield.panel_value);
  close9(nullptr);
  xv_set(frame8, graftitel);
}

}  // namespace app
