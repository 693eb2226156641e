// Choice settings and text fields: what a press on them does, and the
// one-line text editor.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/bios/keyboard.h"
#include "toolkit/controls.h"

namespace toolkit {

namespace {

// The terminator comes on top, so a text buffer needs at least 60 bytes.
constexpr int kMaxText = 59;

int length(const char* s) {
  return static_cast<int>(std::strlen(s));
}

// Removes the character at 1-based position `at`, if there is one.
void delete_at(char* text, int at) {
  const int n = length(text);
  if (at >= 1 && at <= n)
    std::memmove(text + at - 1, text + at, static_cast<std::size_t>(n - at + 1));
}

void clear_cell(int x, int y) {
  pc::bar(x, y, x + 7, y + 7);
}

// Positions count from 1, and `first` is the leftmost one shown. The loop also runs for i ==
// cursor, so a cursor just past the end gets its cell, drawn as an underscore because a blank
// would not show.
void draw_editor(const char* text, int x, int y, int cursor, int first, int width) {
  pc::setfillstyle(pc::SOLID_FILL, c_normal);
  const int n = length(text);
  int cx = x;
  for (int i = first; i - first < width && (i <= n || i == cursor); ++i) {
    clear_cell(cx, y);
    char glyph[2] = {i <= n ? text[i - 1] : '\0', '\0'};
    if (i == cursor) {
      if (glyph[0] == '\0' || glyph[0] == ' ') glyph[0] = '_';
      pc::setcolor(insert ? c_insert : c_overwrite);
    } else {
      pc::setcolor(c_edit);
    }
    pc::outtextxy(cx, y, glyph);
    cx += 8;
  }
  if (cx <= x + 8 * width - 1) pc::bar(cx, y, x + 8 * width - 1, y + 7);
}

void type_character(char* text, int& cursor, char c, bool fresh) {
  if (fresh) {
    text[0] = c;
    text[1] = '\0';
    cursor = 2;
    return;
  }
  const int n = length(text);
  if (insert && n < kMaxText) {
    // The terminator moves too: inserting at 2 in "abc" shifts the 3 bytes of "bc" and its zero.
    std::memmove(text + cursor, text + cursor - 1, static_cast<std::size_t>(n - cursor + 2));
    text[cursor - 1] = c;
  } else if (cursor > n && n < kMaxText) {
    text[n] = c;
    text[n + 1] = '\0';
  } else {
    // A full text (End puts the cursor after its 59th character) keeps its
    // length: the character replaces the last one.
    text[std::min(cursor, kMaxText) - 1] = c;
  }
  // The cursor stops at 59, so once the text is full each further character replaces the last one.
  if (cursor < kMaxText) ++cursor;
}

}  // namespace

void Editar(char* text, int x, int y, int cursor, int width) {
  int first = 1;
  bool fresh = true;
  for (;;) {
    draw_editor(text, x, y, cursor, first, width);
    const int key = pc::getch();
    const int n = length(text);
    if (key == 0) {
      // A zero announces an extended key, whose scan code the next call returns.
      switch (pc::getch()) {
        case 0x47:
          cursor = 1;
          break;
        case 0x4B:
          if (cursor > 1) --cursor;
          break;
        case 0x4D:
          if (cursor <= n && cursor < kMaxText) ++cursor;
          break;
        case 0x4F:
          cursor = n + 1;
          break;
        case 0x52:
          insert = !insert;
          break;
        case 0x53:
          delete_at(text, cursor);
          break;
        default:
          break;
      }
    } else if (key == 8) {
      if (cursor > 1) {
        --cursor;
        delete_at(text, cursor);
      }
    } else if (key == 13) {
      break;
    } else if (key == 18) {
      // The cursor stays, but never more than one past the end of the text
      // brought back: further out, the next insertion moved a negative
      // length.
      std::memcpy(text, ulttxt, sizeof ulttxt);
      cursor = std::min(cursor, length(text) + 1);
    } else if (key > 27) {
      type_character(text, cursor, static_cast<char>(key), fresh);
    }
    // Scrolls just far enough to keep the cursor visible: with width 10 and first 1, cursor 11
    // makes first 2.
    if (cursor < first)
      first = cursor;
    else if (cursor >= first + width)
      first = cursor - width + 1;
    fresh = false;
  }
  // Kept for Ctrl+R in a later edit. The copy takes the full size of ulttxt whatever the text's
  // length, so the caller's buffer must be at least that large.
  std::memcpy(ulttxt, text, sizeof ulttxt);
}

void press_setting(Xv_opaque s) {
  ssetting& st = s->v.ssetting;
  const int c = 8 * length(s->xv_label) + 4;
  if (ie_locx > c) {
    // Walks the items' right edges until one reaches the press. With a 4-letter label c is 36;
    // items "On" and "Off" end at 57 and 86, so a press at 60 picks item 2. A press beyond the
    // last item picks the last. An exclusive setting stores that number, another toggles bit i -
    // 1.
    int i = 0, e = c;
    do {
      ++i;
      e += 8 * length(st.item_setting[i - 1]) + 5;
    } while (e < ie_locx && i < st.itens_setting);
    if (st.itens_setting > 0) {
      if (st.exclusive)
        st.sel_setting = i;
      else
        st.sel_setting ^= 1 << (i - 1);
    }
  }
  draw_object(s, 0);
}

void edit_text_field(Xv_opaque t) {
  stextfield& f = t->v.stextfield;
  int p = length(f.panel_value) + 1;
  for (;;) {
    Editar(f.panel_value, t->x + 8 * length(t->xv_label) + 7, t->y, p, f.value_length);
    if (f.field_type == text_field) break;
    f.panel_real = std::strtod(f.panel_value, nullptr);
    if (f.field_type == real_field) break;
    // A number out of range reopens the editor with the cursor on its last character. One in range
    // is cut to an integer, 3.9 to 3. Empty text reads as 0; if 0 is out of range the edit still
    // ends, and panel_int keeps its old value.
    if (f.min_value <= f.panel_real && f.panel_real <= f.max_value) {
      f.panel_int = static_cast<int>(f.panel_real);
      break;
    }
    if (f.panel_value[0] == '\0') break;
    p = length(f.panel_value);
  }
  draw_object(t, 0);
}

}  // namespace toolkit
