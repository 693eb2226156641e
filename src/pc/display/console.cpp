/*
 * Keeps a text window on the screen, with a cursor position and an attribute, and offers it as
 * console calls that act on the current machine's console. Window edges and cursor count from 1,
 * the cursor relative to the window, while screen cells count from 0. Text goes through put one
 * character at a time; write then marks the screen and moves its cursor once for the whole string.
 */
#include "pc/display/console.h"

#include <cstdarg>
#include <cstdio>

#include "pc/dos/conio.h"
#include "pc/machine/machine.h"

namespace pc {

void Console::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > Screen::kTextColumns || bottom > Screen::kTextRows ||
      left > right || top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  go_to(1, 1);
}

void Console::clear() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) screen_.cell(r - 1, c - 1) = {' ', attr_};
  screen_.touch();
  go_to(1, 1);
}

void Console::go_to(int x, int y) {
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  x_ = x;
  y_ = y;
  sync_cursor();
}

void Console::sync_cursor() {
  // Both positions count from 1, hence the 2: in a window whose left is 10 and top is 5, position
  // (1, 1) is row 4, column 9.
  screen_.set_cursor(top_ + y_ - 2, left_ + x_ - 2);
}

void Console::scroll_up() {
  // Going down from the top copies each row before it is overwritten.
  for (int r = top_; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) screen_.cell(r - 1, c - 1) = screen_.cell(r, c - 1);
  for (int c = left_; c <= right_; ++c) screen_.cell(bottom_ - 1, c - 1) = {' ', attr_};
}

// A line feed keeps the column and a carriage return the row, so starting a new line at the left
// edge takes both.
void Console::put(unsigned char c) {
  const int width = right_ - left_ + 1, height = bottom_ - top_ + 1;
  switch (c) {
    case '\r':
      x_ = 1;
      return;
    case '\n':
      ++y_;
      break;
    case '\a':
      return;
    case '\b':
      if (x_ > 1) --x_;
      return;
    default:
      screen_.cell(top_ + y_ - 2, left_ + x_ - 2) = {c, attr_};
      // Filling the last column wraps at once, so a character in the bottom right cell scrolls the
      // window.
      if (++x_ > width) {
        x_ = 1;
        ++y_;
      }
  }
  if (y_ > height) {
    scroll_up();
    y_ = height;
  }
}

void Console::write(std::string_view text) {
  for (unsigned char c : text) put(c);
  screen_.touch();
  sync_cursor();
}

void Console::set_cursor_type(int type) {
  switch (type) {
    case _NOCURSOR:
      screen_.set_cursor_shape(0x20, 0);
      break;
    case _SOLIDCURSOR:
      screen_.set_cursor_shape(0, 15);
      break;
    default:
      screen_.set_cursor_shape(14, 15);
      break;
  }
}

void Console::reset() {
  left_ = top_ = 1;
  right_ = Screen::kTextColumns;
  bottom_ = Screen::kTextRows;
  x_ = y_ = 1;
  attr_ = 0x07;
}

// The run-time library's console calls.

void window(int left, int top, int right, int bottom) {
  current().console().window(left, top, right, bottom);
}
void textbackground(int colour) {
  current().console().set_background(colour);
}
void textcolor(int colour) {
  current().console().set_foreground(colour);
}
void clrscr() {
  current().console().clear();
}
void gotoxy(int x, int y) {
  current().console().go_to(x, y);
}
int wherex() {
  return current().console().x();
}
int wherey() {
  return current().console().y();
}
int cputs(const char* text) {
  current().console().write(text);
  return 0;
}
int cprintf(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  // Output past 511 characters is cut on screen, while n still counts the full length.
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  current().console().write(buf);
  return n;
}
void _setcursortype(int type) {
  current().console().set_cursor_type(type);
}

}  // namespace pc
