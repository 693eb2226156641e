// One pointer, whatever the machine has: the mouse driver when there is one,
// otherwise an arrow drawn by this module and moved and clicked by keys.
#pragma once

#include "pc/bios/bios.h"
#include "pc/display/graphics.h"

namespace input {

extern int mousex, mousey;  // screen pixels
extern int mouseb;          // bit 0 left, bit 1 right, bit 2 middle
extern int x_factor;        // driver x = mousex * x_factor
extern int cursor_active;
extern int teclado;  // a key for the application was left in the BIOS buffer
extern pc::REGPACK regs;
extern int emulacao;  // 1: no mouse driver, the keyboard drives the pointer
extern void* pt;      // the 9 x 9 block under the emulated pointer
extern pc::viewporttype VP;
extern int cor;
extern int incr;
// Every global above back to the value its definition gives.
void reset_mickey();

void mouse_init();
void cursor_on();
void cursor_off();
void mouse_move(int x, int y);
void mouse_read();
int mkbhit();
int xkbhit();
int EmulacaoAtiva();
int Shift();
void Prepare();
void Restore();

}  // namespace input
