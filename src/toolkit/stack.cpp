// The window stack: open frames in a ring from the top down, each keeping
// the screen it covers, restacked by lifting and putting back pictures.
#include <cstdio>

#include "input/mickey.h"
#include "toolkit/wintk.h"

namespace toolkit {

namespace {

// The ring closes on itself: above the top frame comes the bottom one. active_w must not be null.
Xv_opaque bottom() {
  return active_w->v.sframe.over;
}

void rect_of(Xv_opaque w, int& x, int& y, int& dx, int& dy) {
  x = w->x;
  y = w->y;
  dx = w->dx;
  dy = w->dy;
}

}  // namespace

// Shared edges count as overlap: where the rows meet, a frame at x 10 with dx 20 conflicts with
// one at x 30.
int conflicts(Xv_opaque w, int x, int y, int dx, int dy) {
  const bool horizontal = w->x >= x ? w->x <= x + dx : w->x + w->dx >= x;
  const bool vertical = w->y >= y ? w->y <= y + dy : w->y + w->dy >= y;
  return horizontal && vertical;
}

// Looks from w downwards, so w's under link must be set already; open_window does that before w
// joins the ring.
int something_below(Xv_opaque w, int x, int y, int dx, int dy) {
  if (wallpaper != 0) return 1;
  Xv_opaque p = w;
  while (p != bottom()) {
    p = p->v.sframe.under;
    if (conflicts(p, x, y, dx, dy)) return 1;
  }
  return 0;
}

void save_image(Xv_opaque w) {
  if (!to_save) return;
  total_view();
  getfiguremem(&w->v.sframe.Pw, w->dx, w->dy);
  getfigure(w->x, w->y, w->x + w->dx, w->y + w->dy, w->v.sframe.Pw);
}

// Swaps the frame's place on the screen with Pw. With grab, Pw ends up holding what was on the
// screen: lifting turns it into the frame's own picture, putting back turns it into the background
// again. keep reuses the block Pw already has, and needs grab and a non-null Pw.
void Flip(Xv_opaque w, int grab, int keep) {
  if (grab) {
    getfiguremem(&Pmove, w->dx, w->dy);
    getfigure(w->x, w->y, w->x + w->dx, w->y + w->dy, Pmove);
  } else {
    Pmove = nullptr;
  }
  redraw_background(w, !grab);
  if (keep) {
    movefigure(Pmove, w->v.sframe.Pw);
    freefiguremem(Pmove);
  } else {
    w->v.sframe.Pw = Pmove;
  }
  Pmove = nullptr;
}

void open_window(Xv_opaque w) {
  xv_ok = 1;
  sframe& f = w->v.sframe;
  if (active_w == nullptr) {
    active_w = w;
    f.over = w;
    f.under = w;
  } else if (f.mapped) {
    if (w == active_w) return;
    rearrange(w, 0);
    if (xv_ok) direct_output();
    return;
  } else {
    // Of the links, w's own alone change here; if memory is short, the ring is still as it was.
    f.over = bottom();
    f.under = active_w;
  }
  size_adjust(&w->x, &w->y, &w->dx, &w->dy, f.dxmin, f.dymin);
  f.areaw = figuresize(w->x, w->y, w->x + w->dx, w->y + w->dy);
  to_save = something_below(w, w->x, w->y, w->dx, w->dy);
  if (to_save && maxavail() < f.areaw) {
    if (active_w == w) active_w = nullptr;
    impossible();
    return;
  }
  // bottom() reads active_w's over link, so this must come before the line that changes it.
  bottom()->v.sframe.under = w;
  active_w->v.sframe.over = w;
  active_w = w;
  save_image(w);
  f.mapped = 1;
  draw_object(w, 1);
  direct_output();
  if (f.mouse_obj == w) {
    input::mouse_move(w->x + w->dx / 2, w->y + 11);
  } else if (f.mouse_obj != nullptr) {
    Xv_opaque o = f.mouse_obj;
    input::mouse_move(w->x + 5 + o->x + o->dx / 2, w->y + 22 + o->y + 6);
  }
}

void close_window(Xv_opaque w) {
  sframe& f = w->v.sframe;
  if (!f.mapped) return;
  // Raises w first, so that no other frame covers it when the background is put back.
  open_window(w);
  if (!xv_ok) return;
  total_view();
  input::cursor_off();
  redraw_background(w, 1);
  f.mapped = 0;
  if (f.under == w) {
    xv_end = 1;
    active_w = nullptr;
  } else {
    active_w = f.under;
    direct_output();
    f.under->v.sframe.over = f.over;
    f.over->v.sframe.under = f.under;
  }
  callback(w->notify_handler, w);
}

void Back() {
  rearrange(active_w, 1);
  if (xv_ok) direct_output();
}

void xv_set(Xv_opaque w, const char* label) {
  std::snprintf(w->xv_label, sizeof w->xv_label, "%s", label);
  if (w->o_type == menu) return;
  open_window(w->owner);
  if (xv_ok) {
    if (w->o_type == frame) {
      write_frame_label(w);
    } else {
      window_view(w->owner);
      set_fill(c_normal);
      // Clears the old extent, since a shorter label would leave the end of the longer one.
      pc::bar(w->x, w->y, w->x + w->dx, w->y + w->dy);
      redrawing_frame = 1;
      draw_object(w, 0);
      redrawing_frame = 0;
    }
  }
  if (active_w != nullptr) direct_output();
}

void rearrange(Xv_opaque w, int to_back) {
  xv_ok = 1;
  total_view();
  input::cursor_off();
  w->v.sframe.interfere = 0;
  // Raising w concerns the frames from the top down to w; sending the top frame back concerns them
  // all.
  const Xv_opaque last = to_back ? bottom() : w;
  const Xv_opaque above_w = w->v.sframe.over;
  int x, y, dx, dy;
  rect_of(w, x, y, dx, dy);

  // Mark the frames that overlap w, and add up the memory their pictures need.
  std::int32_t need = 0;
  for (Xv_opaque p = active_w;; p = p->v.sframe.under) {
    sframe& pf = p->v.sframe;
    if (p != w) {
      pf.interfere = conflicts(p, x, y, dx, dy);
      if (pf.interfere) w->v.sframe.interfere = 1;
    }
    if (pf.interfere && pf.Pw == nullptr) need += pf.areaw;
    if (p == last) break;
  }
  // Checked for the marked frames before the screen is touched, so a refusal leaves picture and
  // order unchanged.
  for (Xv_opaque p = active_w;; p = p->v.sframe.under) {
    if (p->v.sframe.interfere && maxavail() - need < p->v.sframe.areaw) {
      impossible();
      return;
    }
    if (p == last) break;
  }
  // Lift the marked frames off the screen, top first.
  for (Xv_opaque p = active_w;; p = p->v.sframe.under) {
    if (p->v.sframe.interfere) Flip(p, 1, p->v.sframe.Pw != nullptr);
    if (p == last) break;
  }
  // The new order.
  Xv_opaque start, top;
  if (to_back) {
    start = active_w;
    // Turning the ring by one is enough: the old top is now the bottom and no link changes.
    top = active_w->v.sframe.under;
  } else {
    start = above_w;
    const Xv_opaque old_top = active_w, old_bottom = bottom();
    sframe& wf = w->v.sframe;
    wf.under->v.sframe.over = wf.over;
    wf.over->v.sframe.under = wf.under;
    // If w was the bottom, the frame above it takes that role: A, B, C with C raised becomes C, A,
    // B, and b is B.
    const Xv_opaque b = old_bottom == w ? wf.over : old_bottom;
    wf.over = b;
    wf.under = old_top;
    b->v.sframe.under = w;
    old_top->v.sframe.over = w;
    top = w;
  }
  active_w = top;
  // Put them back, bottom first, each saving what now lies beneath it.
  for (Xv_opaque p = start;; p = p->v.sframe.over) {
    if (p->v.sframe.interfere) {
      // active_w must already be the new top, because something_below stops at bottom(). With
      // nothing beneath, Flip leaves Pw null and no memory is held.
      to_save = something_below(p, p->x, p->y, p->dx, p->dy);
      Flip(p, to_save, to_save);
    }
    if (p == top) break;
  }
}

}  // namespace toolkit
