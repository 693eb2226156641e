// Pop-up menus with cascading sub-menus, operated with the pointer.
#include <algorithm>
#include <cstring>

#include "input/mickey.h"
#include "toolkit/wintk.h"

namespace toolkit {

namespace {

int text_length(const char* s) {
  return s ? static_cast<int>(std::strlen(s)) : 0;
}

void draw_item(Xv_opaque m, int i, int mx, int my, int colour) {
  pc::setcolor(colour);
  pc::outtextxy(mx + 3, my + 8 * i + 7, m->v.smenu.item_menu[i - 1]);
}

}  // namespace

// Nested calls share two globals: base_menu marks the outermost menu and active_menu receives the
// menu where an item was chosen. Once active_menu is set, the open loops end from the inside out,
// each restoring the screen beneath it, and the outermost calls the handler.
void menu_show(Xv_opaque m) {
  if (m == nullptr || m->o_type != menu) return;
  smenu& sm = m->v.smenu;
  active_menu = nullptr;
  if (base_menu == nullptr) base_menu = m;
  input::cursor_on();
  wait_button();
  pc::viewporttype saved;
  pc::getviewsettings(&saved);
  total_view();

  int mx = input::mousex, my = input::mousey;
  // Title and border take 16 rows, an item 8: 5 items give 56, with the last text at rows 47 to
  // 54.
  int h = 8 * sm.itens_menu + 16;
  int longest = text_length(m->xv_label);
  bool cascades = false;
  for (int i = 0; i < sm.itens_menu; ++i) {
    longest = std::max(longest, text_length(sm.item_menu[i]));
    if (sm.item_submenu[i] != nullptr) cascades = true;
  }
  int w = 8 * longest + (cascades ? 16 : 0) + 4;
  size_adjust(&mx, &my, &w, &h, 12, 20);
  if (maxavail() < figuresize(mx, my, mx + w, my + h)) {
    impossible();
    pc::setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    // Cleared by the outermost call alone; a sub-menu that fails leaves its parents open.
    if (base_menu == m) base_menu = nullptr;
    return;
  }
  ptrfig beneath = nullptr;
  // The cursor must be off before the copy, or its image would be saved and put back later.
  input::cursor_off();
  getfiguremem(&beneath, w, h);
  getfigure(mx, my, mx + w, my + h, beneath);

  square(mx, my, w, h, 0, 1);
  square(mx + 3, my + 11, w - 6, 2, 0, 1);
  pc::setcolor(m->fore_color);
  pc::outtextxy(mx + 3, my + 3, m->xv_label);
  for (int i = 1; i <= sm.itens_menu; ++i) {
    draw_item(m, i, mx, my, i == sm.sel_menu ? c_white : c_black);
    if (sm.item_submenu[i - 1] != nullptr) {
      pc::setcolor(c_black);
      pc::outtextxy(mx + w - 8, my + 8 * i + 7, ">");
    }
  }
  input::cursor_on();

  bool cancelled = false;
  while (!cancelled && active_menu == nullptr) {
    input::mouse_read();
    int k = 0;
    // Inverts draw_item's 8 * i + 7: a pointer 31 to 38 rows below my gives k = 3. Above the first
    // item or past the last, k becomes 0 and the old selection stays.
    if (mx < input::mousex && input::mousex < mx + w) k = (input::mousey - my - 7) / 8;
    if (k < 1 || k > sm.itens_menu) k = 0;
    if (k != 0 && k != sm.sel_menu) {
      input::cursor_off();
      if (sm.sel_menu >= 1 && sm.sel_menu <= sm.itens_menu)
        draw_item(m, sm.sel_menu, mx, my, c_black);
      sm.sel_menu = k;
      draw_item(m, k, mx, my, c_white);
      input::cursor_on();
    }
    if (input::mouseb != 0) {
      if (input::mouseb > 2) {
        cancelled = true;
      } else if (sm.sel_menu >= 1 && sm.sel_menu <= sm.itens_menu) {
        if (input::mouseb == 1) {
          active_menu = m;
        } else if (sm.item_submenu[sm.sel_menu - 1] != nullptr) {
          // After a choice it returns with active_menu set, which ends this loop too; after a
          // cancel active_menu is null and this menu goes on.
          menu_show(sm.item_submenu[sm.sel_menu - 1]);
        }
      }
      wait_button();
    }
  }

  input::cursor_off();
  putfigure(mx, my, beneath, pc::COPY_PUT);
  freefiguremem(beneath);
  if (m == base_menu) {
    base_menu = nullptr;
    // Called after the pictures are back, so the handler does not draw under an open menu.
    if (active_menu != nullptr) callback(active_menu->notify_handler, active_menu);
  }
  pc::setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

}  // namespace toolkit
