// The text-mode console of the run-time library: a window on the 80 x 25
// screen with a current colour and cursor (coordinates 1-based).
#pragma once

namespace pc {

enum CursorType { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };

void window(int left, int top, int right, int bottom);
void textbackground(int colour);
void textcolor(int colour);
void clrscr();
void gotoxy(int x, int y);
int wherex();
int wherey();
int cputs(const char* text);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int type);

}  // namespace pc
