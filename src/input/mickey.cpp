/*
 * Tracks a pointer's position and buttons through the interrupt 33h driver or, without one, by
 * drawing an arrow and steering it with BIOS keys. mouse_init chooses the mode and must run first:
 * x_factor is 0 until then, and mouse_read divides by it. The interrupt calls share regs, so a
 * result lasts only until the next call, and some functions read what another left there.
 */
#include "input/mickey.h"

#include <algorithm>
#include <cstdio>

#include "pc/bios/keyboard.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"

namespace input {

using pc::getmaxx;
using pc::getmaxy;
using pc::intr;

int mousex = 0, mousey = 0;
int mouseb = 0;
int x_factor = 0;
int cursor_active = 0;
int teclado = 0;
pc::REGPACK regs{};
int emulacao = 0;
void* pt = nullptr;
pc::viewporttype VP{};
int cor = 0;
int incr = 0;

void reset_mickey() {
  mousex = mousey = 0;
  mouseb = 0;
  x_factor = 0;
  cursor_active = 0;
  teclado = 0;
  regs = {};
  emulacao = 0;
  pt = nullptr;
  VP = {};
  cor = 0;
  incr = 0;
}

namespace {

constexpr int kMouse = 0x33, kKeyboard = 0x16;
constexpr unsigned kZeroFlag = 0x40;
constexpr unsigned kScrollLock = 0x10, kCapsLock = 0x40;

// The arrow, relative to its hot spot.
constexpr int kShape[7 * 2] = {0, 0, 8, 0, 6, 2, 8, 4, 4, 8, 2, 6, 0, 8};

void mouse_call(unsigned function) {
  regs.r_ax = function;
  intr(kMouse, &regs);
}

}  // namespace

void mouse_init() {
  mouse_call(0);
  if (regs.r_ax == 0) {
    // The emulated pointer cannot work without its save buffer.
    pt = pc::farmalloc(pc::imagesize(0, 0, 8, 8));
    if (!pt) {
      std::fputs("Not enough memory for the pointer\n", stderr);
      pc::exit(1);
    }
    mousex = getmaxx() / 2;
    mousey = getmaxy() / 2;
    incr = 8;
    mouseb = 0;
    emulacao = 1;
  } else {
    emulacao = 0;
  }
  cursor_active = 0;
  x_factor = 1;
  teclado = 0;
}

// Opens the whole screen so that mousex and mousey are absolute. There is one saved copy, so
// Restore must follow before the next Prepare.
void Prepare() {
  pc::getviewsettings(&VP);
  cor = pc::getcolor();
  pc::setviewport(0, 0, getmaxx(), getmaxy(), 1);
}

void Restore() {
  pc::setviewport(VP.left, VP.top, VP.right, VP.bottom, VP.clip);
  pc::setcolor(cor);
}

void cursor_on() {
  // A second emulated showing would save the arrow itself as background.
  if (cursor_active == 1) return;
  if (emulacao == 0) {
    mouse_call(1);
  } else {
    Prepare();
    // Saved before drawing so cursor_off can put it back. With getmaxx() 639 and mousex 635, the
    // right edge is 639, not 643.
    pc::getimage(mousex, mousey, std::min(mousex + 8, getmaxx()), mousey + 8, pt);
    pc::setcolor(15);
    pc::setfillstyle(pc::SOLID_FILL, 0);
    // Moves the origin to the hot spot, which kShape's points are relative to.
    pc::setviewport(mousex, mousey, getmaxx(), getmaxy(), 1);
    pc::fillpoly(7, kShape);
    Restore();
  }
  cursor_active = 1;
}

void cursor_off() {
  if (cursor_active == 0) return;
  if (emulacao == 0) {
    mouse_call(2);
  } else {
    Prepare();
    pc::putimage(mousex, mousey, pt, pc::COPY_PUT);
    Restore();
  }
  cursor_active = 0;
}

void mouse_move(int x, int y) {
  const int shown = cursor_active;
  // Hidden first, because cursor_off puts the saved block back at the current mousex, mousey.
  if (shown) cursor_off();
  if (emulacao == 1) {
    mousex = std::clamp(x, 0, getmaxx());
    mousey = std::clamp(y, 0, getmaxy());
  } else {
    regs.r_cx = static_cast<unsigned>(x * x_factor);
    regs.r_dx = static_cast<unsigned>(y);
    mouse_call(4);
  }
  if (shown) cursor_on();
}

int xkbhit() {
  regs.r_ax = 0x0100;
  intr(kKeyboard, &regs);
  return (regs.r_flags & kZeroFlag) ? 0 : 1;
}

int EmulacaoAtiva() {
  regs.r_ax = 0x0200;
  intr(kKeyboard, &regs);
  return (regs.r_ax & kScrollLock) ? 0 : 1;
}

// Tests the flags EmulacaoAtiva left in regs, so it must come straight after that call.
int Shift() {
  return (regs.r_ax & kCapsLock) ? 1 : 0;
}

void mouse_read() {
  if (emulacao == 0) {
    mouse_call(3);
    mouseb = static_cast<int>(regs.r_bx);
    mousex = static_cast<int>(static_cast<unsigned>(regs.r_cx) / static_cast<unsigned>(x_factor));
    mousey = static_cast<int>(regs.r_dx);
    return;
  }
  if (EmulacaoAtiva() == 0) return;
  // With Caps Lock off a click lasts for one read; with it on, the toggles below hold a button
  // down.
  if (Shift() == 0) mouseb = 0;
  // A key passed over last time and not reported by mkbhit since is discarded, or it would block
  // the keys behind it.
  if (teclado == 1) {
    regs.r_ax = 0x0000;
    intr(kKeyboard, &regs);
  }
  teclado = 0;
  if (xkbhit() == 0) return;
  // xkbhit left the waiting key in regs, scan code in the high byte: 0x4800 gives 0x48.
  switch ((regs.r_ax >> 8) & 0xFF) {
    case 0x01:
      mouseb ^= 4;
      break;
    case 0x1C:
      mouseb ^= 1;
      break;
    case 0x39:
      mouseb ^= 2;
      break;
    case 0x47:
      incr = 1;
      break;
    case 0x48:
      mouse_move(mousex, mousey - incr);
      break;
    case 0x49:
      incr = 32;
      break;
    case 0x4B:
      mouse_move(mousex - incr, mousey);
      break;
    case 0x4D:
      mouse_move(mousex + incr, mousey);
      break;
    case 0x50:
      mouse_move(mousex, mousey + incr);
      break;
    case 0x51:
      incr = 8;
      break;
    default:
      teclado = 1;
      break;
  }
  // A key the pointer used is removed; another stays in the buffer for the application.
  if (teclado == 0) {
    regs.r_ax = 0x0000;
    intr(kKeyboard, &regs);
  }
}

int mkbhit() {
  int result;
  // The waiting key may be meant for the pointer, so only one that mouse_read passed over counts.
  // Clearing teclado afterwards keeps the next mouse_read from discarding it.
  if (emulacao == 1 && cursor_active == 1 && EmulacaoAtiva() == 1) {
    result = teclado;
  } else {
    result = pc::kbhit();
  }
  teclado = 0;
  return result;
}

}  // namespace input
