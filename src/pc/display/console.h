// Text-mode console state over the screen's character cells.
#pragma once

#include <string_view>

#include "pc/display/screen.h"

namespace pc {

class Console {
 public:
  explicit Console(Screen& screen) : screen_(screen) {}

  // 1-based, inclusive, as the run-time library takes them; bad windows are ignored.
  void window(int left, int top, int right, int bottom);
  void set_background(int colour) {
    attr_ = static_cast<unsigned char>((attr_ & 0x8F) | ((colour & 7) << 4));
  }
  void set_foreground(int colour) {
    attr_ = static_cast<unsigned char>((attr_ & 0x70) | (colour & 0x8F));
  }
  void clear();
  void go_to(int x, int y);  // window-relative, 1-based
  int x() const { return x_; }
  int y() const { return y_; }
  void write(std::string_view text);
  void set_cursor_type(int type);
  // After a mode set: whole-screen window, light grey on black.
  void reset();

 private:
  void put(unsigned char c);
  void scroll_up();
  void sync_cursor();

  Screen& screen_;
  int left_ = 1, top_ = 1, right_ = Screen::kTextColumns, bottom_ = Screen::kTextRows;
  int x_ = 1, y_ = 1;
  unsigned char attr_ = 0x07;
};

}  // namespace pc
