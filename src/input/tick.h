// TICK: short functions called on every timer tick (interrupt 1Ch), chained
// in front of the handler that was there, and only while DOS is not busy;
// and Ctrl-Break taken over so that it never ends the program.
#pragma once

#include <cstdint>

namespace input {

using tick_function = void (*)();

// 0 when `func` is in the list afterwards, 1 when the list is full, 2 when
// the exit clean-up could not be registered (nothing hooked then).
int install_timer(tick_function func);
// Null unhooks and empties the list (0). Otherwise 0 when removed, 1 when
// the list is empty or lacks `func`.
int remove_timer(tick_function func);
int install_cbrk(tick_function func);
int remove_cbrk(tick_function func);

// The handler on vector 1Ch.
void __tick__();
// Puts the saved vector back, if one was saved; runs at program end.
void __clean_timer();
// The Ctrl-Break handler: non-zero, so the program goes on.
int __cbrk();
// The InDOS byte (DOS function 34h).
std::int8_t* getdosbusy();

// Module state, as the handler sees it.
extern void (*__otimer)();
extern std::int8_t* dosbusy_fl;
extern tick_function __timers[2];
extern int __ntimers;
extern int in_fl;
extern tick_function __c_brks[2];
extern int __nc_brks;
// Every global above back to the value its definition gives, nothing
// hooked: for a machine whose vectors are its own again.
void reset_tick();

}  // namespace input
