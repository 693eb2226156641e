// The event loop: keys and pointer changes become event codes, go first to
// the interposer, then to the control or frame under the pointer.
#include <cstdlib>

#include "input/mickey.h"
#include "pc/bios/keyboard.h"
#include "toolkit/controls.h"
#include "toolkit/wintk.h"

namespace toolkit {

using input::mousex;
using input::mousey;

namespace {

// The far edges count as inside, so a box with dx 99 covers 100 pixels and boxes that touch can
// both match; the walks in route() take the first hit.
bool inside(int px, int py, int x, int y, int dx, int dy) {
  return px >= x && px <= x + dx && py >= y && py <= y + dy;
}

// Polls until something happens. The mouse is read only when no key waits, and a button change
// wins over a movement seen in the same read: bits 0 to 1 give 1001, 1 back to 0 gives 1010.
void take_event() {
  ie_code = -1;
  while (ie_code < 0) {
    if (input::mkbhit()) {
      ie_code = pc::getch();
      // An extended key arrives as a 0 and then its scan code. Both are taken here, or the scan
      // code would pass for a character on the next call.
      if (ie_code == 0) ie_code = kExtendedKey + pc::getch();
    } else {
      const int oldx = mousex, oldy = mousey, oldb = input::mouseb;
      input::mouse_read();
      if (input::mouseb != oldb) {
        ie_code = button_change(oldb, input::mouseb);
      } else if (mousex != oldx || mousey != oldy) {
        ie_code = input::mouseb == 0 ? kPointerMoved : kPointerDragged;
      }
    }
  }
  ie_shiftcode = input::mouseb;
}

// Expects the view and ie_locx, ie_locy already set for the control by route(). A button stays
// drawn pressed until the release, which wait_button() consumes, so its notify handler runs after
// the release and take_event() never reports it.
void press_control(Xv_opaque o) {
  input::cursor_off();
  switch (o->o_type) {
    case button:
      draw_object(o, 1);
      input::cursor_on();
      wait_button();
      input::cursor_off();
      draw_object(o, 0);
      break;
    case textfield:
      edit_text_field(o);
      break;
    case setting:
      press_setting(o);
      break;
    case tty:
      scroll_tty(o);
      break;
    default:
      break;
  }
  if (o->o_type != canvas) callback(o->notify_handler, o);
}

// Drags the outline of the active frame p and moves or resizes it.
void move_or_resize(Xv_opaque p) {
  sframe& f = p->v.sframe;
  // Resizes when the press is under 10 pixels from the bottom right corner on both axes: with x
  // 100 and dx 200, from 291 rightwards.
  const bool resize =
      std::abs(mousex - (p->x + p->dx)) < 10 && std::abs(mousey - (p->y + p->dy)) < 10;
  total_view();
  pc::setcolor(c_white);
  // In XOR mode, drawing the same rectangle twice restores the screen, so each outline below is
  // drawn once to show it and once to erase it.
  pc::setwritemode(pc::XOR_PUT);
  const int oldx = p->x, oldy = p->y;
  input::cursor_off();
  int rx = p->x, ry = p->y, rdx = p->dx, rdy = p->dy;
  pc::rectangle(rx, ry, rx + rdx, ry + rdy);
  do {
    const int px = mousex, py = mousey;
    input::mouse_read();
    const int ddx = mousex - px, ddy = mousey - py;
    if (ddx != 0 || ddy != 0) {
      pc::rectangle(rx, ry, rx + rdx, ry + rdy);
      if (resize) {
        rdx += ddx;
        rdy += ddy;
      } else {
        rx += ddx;
        ry += ddy;
      }
      pc::rectangle(rx, ry, rx + rdx, ry + rdy);
    }
  } while (input::mouseb != 0);
  pc::rectangle(rx, ry, rx + rdx, ry + rdy);
  pc::setwritemode(pc::COPY_PUT);
  if (rx == p->x && ry == p->y && rdx == p->dx && rdy == p->dy) return;
  size_adjust(&rx, &ry, &rdx, &rdy, f.dxmin, f.dymin);
  to_save = something_below(p, rx, ry, rdx, rdy);
  areamove = figuresize(rx, ry, rx + rdx, ry + rdy);
  xv_ok = maxavail() >= areamove ? 1 : 0;
  // A resize passes if nothing needs saving, the new image fits in memory, or the old one was at
  // least as large. A move needs room for the frame's own image, and for a second one when it must
  // save a background and has no Pw yet, hence the half.
  const bool allowed = resize
                           ? (!to_save || xv_ok || f.areaw >= areamove)
                           : (xv_ok && (f.Pw != nullptr || !to_save || maxavail() / 2 >= areamove));
  if (!allowed) {
    impossible();
    return;
  }
  if (!resize) {
    if (to_save && f.Pw == nullptr)
      getfiguremem(&Ptemp, p->dx, p->dy);
    else
      Ptemp = nullptr;
    getfiguremem(&Pmove, p->dx, p->dy);
    // The frame is copied while it is still on the screen, before redraw_background() paints over
    // its place.
    getfigure(p->x, p->y, p->x + p->dx, p->y + p->dy, Pmove);
  }
  redraw_background(p, resize || !to_save);
  p->x = rx;
  p->y = ry;
  p->dx = rdx;
  p->dy = rdy;
  if (!resize) {
    if (to_save) {
      if (f.Pw == nullptr) f.Pw = Ptemp;
      // The new background must be saved before putfigure() covers it.
      getfigure(rx, ry, rx + rdx, ry + rdy, f.Pw);
    }
    Ptemp = nullptr;
    putfigure(rx, ry, Pmove, pc::COPY_PUT);
    const int sx = rx - oldx, sy = ry - oldy;
    f.gr_out.left += sx;
    f.gr_out.right += sx;
    f.gr_out.top += sy;
    f.gr_out.bottom += sy;
    freefiguremem(Pmove);
    Pmove = nullptr;
  } else {
    f.areaw = areamove;
    save_image(p);
    draw_object(p, 1);
  }
}

void route() {
  for (;;) {
    // R1: the frame under the pointer, from the top down.
    Xv_opaque p = nullptr;
    if (active_w != nullptr) {
      // The ring is walked from the top frame down; the bottom frame's under is the top one again,
      // which ends the loop.
      Xv_opaque q = active_w;
      do {
        if (inside(mousex, mousey, q->x, q->y, q->dx, q->dy)) {
          p = q;
          break;
        }
        q = q->v.sframe.under;
      } while (q != active_w);
    }
    if (p == nullptr) return;
    // R2, R3: the control under the pointer, in the active frame's client area.
    ie_locx = mousex - p->x - 5;
    // The client area leaves 5 pixels at the sides and bottom and 22 at the top: a 99 by 99 frame
    // gives x 0 to 89 and y 0 to 72.
    ie_locy = mousey - p->y - 22;
    active_o = nullptr;
    if (p == active_w && ie_locx >= 0 && ie_locx <= p->dx - 10 && ie_locy >= 0 &&
        ie_locy <= p->dy - 27) {
      for (Xv_opaque o = p->next; o != nullptr; o = o->next) {
        if (inside(ie_locx, ie_locy, o->x, o->y, o->dx, o->dy)) {
          active_o = o;
          break;
        }
      }
    }
    // R4: a control.
    if (active_o != nullptr) {
      Xv_opaque o = active_o;
      window_view(p);
      ie_locx -= o->x;
      ie_locy -= o->y;
      if (ie_code == kLeftPressed) {
        press_control(o);
      } else if (ie_code == kRightPressed && o->menu_name != nullptr) {
        menu_show(o->menu_name);
      }
      callback(o->event_handler, o);
      return;
    }
    // R5: the frame itself; it acts only on a press while no button was down.
    if (ie_code <= kButtonChange || ie_code >= button_change(1, 0)) {
      callback(p->event_handler, p);
      return;
    }
    if (p != active_w) {
      open_window(p);
      // Without this return, a frame that could not be raised would be found again forever.
      if (!xv_ok) return;
      continue;  // the same event again, on the raised frame
    }
    if (ie_code == kRightPressed && p->menu_name != nullptr) {
      menu_show(p->menu_name);
    } else if (ie_code > kRightPressed && p->v.sframe.adjust_exit == 1) {
      wait_button();
      close_window(p);
    } else if (ie_code == kLeftPressed) {
      move_or_resize(p);
    }
    return;
  }
}

}  // namespace

void xv_main_loop(Xv_opaque f) {
  open_window(f);
  if (xv_ok == 0) return;
  wait_button();
  xv_end = 0;
  for (;;) {
    input::cursor_on();
    take_event();
    // Runs before route(), so it can change the event's globals first. The pointer is null until
    // xv_init() sets it.
    interposer();
    route();
    if (xv_end) return;
  }
}

}  // namespace toolkit
