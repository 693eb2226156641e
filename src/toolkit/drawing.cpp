// Object drawing: the bevelled look, viewports, title bars, the background,
// and every kind of widget; `callback` calls the application's handlers.
#include <cstdio>
#include <cstring>

#include "input/mickey.h"
#include "toolkit/controls.h"
#include "toolkit/wintk.h"

namespace toolkit {

using pc::getmaxx;
using pc::getmaxy;

namespace {

int label_width(const char* text) {
  return 8 * static_cast<int>(std::strlen(text)) + 4;
}

// The general floating-point form with 15 significant digits, as the value
// box shows a number.
void format_number(char* out, double value) {
  std::snprintf(out, 60, "%.15g", value);
}

// Relies on draw_object having just reset w->dx to the label's width. The value starts there and
// dx then grows by its width, so a press on either part hits the field: a 4-letter label and
// value_length 10 give 36 + 84 = 120.
void draw_text_field(Xv_opaque w) {
  stextfield& t = w->v.stextfield;
  if (t.field_type == int_field)
    format_number(t.panel_value, t.panel_int);
  else if (t.field_type == real_field)
    format_number(t.panel_value, t.panel_real);
  const int b = 8 * t.value_length + 4;
  square(w->x + w->dx, w->y + 10, b, 2, 0, 1);
  // To b - 2: the editor works over all 8 x value_length columns from + 3,
  // and its cursor in the last cell would leave its last column behind.
  pc::bar(w->x + w->dx + 3, w->y, w->x + w->dx + b - 2, w->y + 7);
  char shown[60];
  // A negative precision would count as none and print the whole string, hence the 0.
  std::snprintf(shown, sizeof shown, "%.*s", t.value_length < 0 ? 0 : t.value_length,
                t.panel_value);
  pc::setcolor(w->fore_color);
  pc::outtextxy(w->x + w->dx + 3, w->y, shown);
  w->dx += b;
}

void draw_setting(Xv_opaque w) {
  const ssetting& s = w->v.ssetting;
  // Turns both kinds of selection into one bit mask. An exclusive setting stores an item number
  // from 1, so 3 becomes 1 << 2 = 4, and 0 marks nothing; the other kind already stores a mask,
  // where 5 means items 1 and 3.
  const int m = s.exclusive ? (s.sel_setting > 0 ? 1 << (s.sel_setting - 1) : 0) : s.sel_setting;
  for (int i = 1; i <= s.itens_setting; ++i) {
    const int wi = 8 * static_cast<int>(std::strlen(s.item_setting[i - 1])) + 5;
    square(w->x + w->dx, w->y, wi - 1, w->dy, (m >> (i - 1)) & 1, 1);
    pc::setcolor(w->fore_color);
    pc::outtextxy(w->x + w->dx + 3, w->y + 3, s.item_setting[i - 1]);
    w->dx += wi;
  }
}

void draw_canvas(Xv_opaque w) {
  Xv_opaque f = active_w;
  pc::setcolor(w->fore_color);
  pc::setfillstyle(pc::SOLID_FILL, w->back_color);
  // An extending canvas reaches the edge of the client area, which is 10 less wide and 27 less
  // high than the frame, as in window_view: in a frame with dx 300, a canvas at x 20 gets dx 270.
  if (w->v.scanvas.can_xext) w->dx = f->dx - 10 - w->x;
  if (w->v.scanvas.can_yext) w->dy = f->dy - 27 - w->y;
  pc::bar3d(w->x, w->y, w->x + w->dx, w->y + w->dy, 0, 0);
  // Kept in screen coordinates: the client origin (+ 5, + 22) and one pixel more on all sides, so
  // that output stays inside the canvas outline. It must be set before callback, which switches to
  // it for the handler.
  pc::viewporttype& out = f->v.sframe.gr_out;
  out.left = f->x + w->x + 6;
  out.top = f->y + w->y + 23;
  out.right = f->x + w->x + w->dx + 4;
  out.bottom = f->y + w->y + w->dy + 21;
  out.clip = 1;
  callback(w->notify_handler, w);
}

void draw_tty(Xv_opaque w) {
  stty& t = w->v.stty;
  Xv_opaque f = active_w;
  if (t.tty_xext) w->dx = f->dx - 10 - w->x;
  if (t.tty_yext) w->dy = f->dy - 27 - w->y;
  t.dxtty = w->dx - 13;
  square(w->x + t.dxtty + 3, w->y, 10, w->dy, 1, 1);
  // Up arrow.
  pc::moveto(w->x + t.dxtty + 5, w->y + 8);
  pc::setcolor(c_shadow);
  pc::linerel(6, 0);
  pc::linerel(-3, -6);
  pc::linerel(-3, 5);
  set_fill(c_normal);
  pc::floodfill(pc::getx() + 2, pc::gety() - 2, c_shadow);
  pc::setcolor(c_light);
  // Recolours the left edge after the fill, because floodfill needs a closed outline in c_shadow
  // to stop at.
  pc::linerel(3, -5);
  // Down arrow.
  pc::moveto(w->x + t.dxtty + 5, w->y + w->dy - 8);
  pc::setcolor(c_light);
  pc::linerel(6, 0);
  pc::linerel(-3, 6);
  pc::linerel(-3, -5);
  set_fill(c_normal);
  pc::floodfill(pc::getx() + 2, pc::gety() + 2, c_light);
  pc::setcolor(c_shadow);
  pc::moverel(6, -1);
  pc::linerel(-3, 6);
  tty_page_redraw(w);
  // tty_page_redraw ends with the frame's gr_out as the viewport, so the client area is set again
  // for the next control.
  window_view(w->owner);
}

void draw_frame(Xv_opaque w) {
  total_view();
  square(w->x, w->y, w->dx, w->dy, 0, 1);
  write_frame_label(w);
  pc::setcolor(c_light);
  // Counts from the frame's own corner, since write_frame_label leaves its viewport in force.
  pc::moveto(w->dx - 9, w->dy);
  pc::linerel(0, -4);
  pc::linerel(5, 0);
  pc::linerel(0, -5);
  pc::linerel(4, 0);
  window_view(w);
  // The whole client area is the default for the application's output; a canvas drawn in the loop
  // below replaces it.
  pc::getviewsettings(&w->v.sframe.gr_out);
  // Makes draw_object paint field labels and bitmaps too, which a redraw for a press leaves alone.
  redrawing_frame = 1;
  for (Xv_opaque o = w->next; o != nullptr; o = o->next) draw_object(o, 0);
  redrawing_frame = 0;
}

}  // namespace

// The outline runs from x to x + dx inclusive, so dx 10 covers 11 columns, and the fill stays
// inside it. Swapping the light and dark edges is what makes a box look sunk.
void square(int x, int y, int dx, int dy, int pressed, int fill) {
  const int first = pressed ? c_shadow : c_light;
  const int second = pressed ? c_light : c_shadow;
  const int face = pressed ? c_active : c_normal;
  if (fill) {
    set_fill(face);
    pc::bar(x + 1, y + 1, x + dx - 1, y + dy - 1);
  }
  pc::setcolor(first);
  pc::moveto(x, y + dy);
  pc::lineto(x, y);
  pc::lineto(x + dx, y);
  pc::setcolor(second);
  pc::lineto(x + dx, y + dy);
  pc::lineto(x, y + dy);
}

void set_fill(int color) {
  if (pc::getmaxcolor() == 1) {
    pc::setfillpattern(gray50, color);
  } else {
    pc::setfillstyle(pc::SOLID_FILL, color);
  }
}

void total_view() {
  pc::setviewport(0, 0, getmaxx(), getmaxy(), 0);
}

void window_view(Xv_opaque w) {
  pc::setviewport(w->x + 5, w->y + 22, w->x + w->dx - 5, w->y + w->dy - 5, 1);
}

void direct_output() {
  const pc::viewporttype& g = active_w->v.sframe.gr_out;
  pc::setviewport(g.left, g.top, g.right, g.bottom, g.clip);
}

// Runs h in the active frame's output area, then restores the viewport and resets the text, line
// and write modes that h may have changed. Colour and fill style are not restored, and the cursor
// is left off until xv_main_loop turns it on again.
void callback(xv_handler h, Xv_opaque w) {
  if (h == nothing) return;
  pc::viewporttype saved;
  pc::getviewsettings(&saved);
  if (active_w != nullptr) direct_output();
  input::cursor_off();
  h(w);
  pc::setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
  pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 1);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
  pc::setwritemode(pc::COPY_PUT);
}

// Size comes before position because the position limit uses the corrected size: with getmaxx()
// 639, x 600 and dx 100, x becomes 539.
void size_adjust(int* x, int* y, int* dx, int* dy, int dxmin, int dymin) {
  if (*dx < dxmin)
    *dx = dxmin;
  else if (*dx > getmaxx())
    *dx = getmaxx();
  if (*dy < dymin)
    *dy = dymin;
  else if (*dy > getmaxy())
    *dy = getmaxy();
  if (*x < 0)
    *x = 0;
  else if (*x + *dx > getmaxx())
    *x = getmaxx() - *dx;
  if (*y < 0)
    *y = 0;
  else if (*y + *dy > getmaxy())
    *y = getmaxy() - *dy;
}

void write_frame_label(Xv_opaque w) {
  pc::setviewport(w->x, w->y, w->x + w->dx, w->y + w->dy, 1);
  square(5, 5, w->dx - 10, 12, 1, 1);
  pc::setcolor(w->fore_color);
  pc::settextjustify(pc::CENTER_TEXT, pc::TOP_TEXT);
  char label[60];
  std::snprintf(label, sizeof label, "%s", w->xv_label);
  const int room = (w->dx - 10) / 8;
  if (room >= 0 && static_cast<int>(std::strlen(label)) > room) label[room] = '\0';
  pc::outtextxy(w->dx / 2, 8, label);
  pc::settextjustify(pc::LEFT_TEXT, pc::TOP_TEXT);
}

// Works in screen coordinates, so callers set total_view first. Without a saved picture the hatch
// is drawn instead. With release 0 the block stays allocated for reuse.
void redraw_background(Xv_opaque w, int release) {
  sframe& f = w->v.sframe;
  if (f.Pw != nullptr) {
    putfigure(w->x, w->y, f.Pw, pc::COPY_PUT);
    if (release) {
      freefiguremem(f.Pw);
      f.Pw = nullptr;
    }
  } else {
    pc::setfillstyle(type_hatch, c_hatch);
    pc::bar(w->x, w->y, w->x + w->dx, w->y + w->dy);
  }
}

void draw_object(Xv_opaque w, int pressed) {
  if (w->o_type == textfield || w->o_type == setting) {
    // Starts again from the label, since the field and setting code adds to dx; otherwise the
    // control would widen on a redraw.
    w->dx = label_width(w->xv_label);
    if (redrawing_frame == 1) {
      pc::setcolor(w->fore_color);
      pc::outtextxy(w->x + 3, w->y + 3, w->xv_label);
    }
  }
  switch (w->o_type) {
    case frame:
      draw_frame(w);
      break;
    case button:
      if (w->v.sbutton.icon_label == 0) {
        w->dx = label_width(w->xv_label);
        square(w->x, w->y, w->dx, w->dy, pressed, 1);
        pc::setcolor(w->fore_color);
        pc::outtextxy(w->x + 3, w->y + 3, w->xv_label);
      } else {
        if (redrawing_frame == 1) {
          drawbitmap(w->x + 3, w->y + 3, &w->dx, &w->dy, &w->v.sbutton.Pimageb, w->xv_label);
          w->dx += 6;
          w->dy += 6;
        }
        // No fill here, as it would wipe out the bitmap: a press changes the bevel alone.
        square(w->x, w->y, w->dx, w->dy, pressed, 0);
      }
      break;
    case message:
      if (w->v.smessage.icon_msg == 0) {
        w->dx = label_width(w->xv_label);
        pc::setcolor(w->fore_color);
        pc::outtextxy(w->x + 3, w->y + 3, w->xv_label);
      } else if (redrawing_frame == 1) {
        drawbitmap(w->x, w->y, &w->dx, &w->dy, &w->v.smessage.Pimagem, w->xv_label);
      }
      break;
    case textfield:
      draw_text_field(w);
      break;
    case setting:
      draw_setting(w);
      break;
    case canvas:
      draw_canvas(w);
      break;
    case tty:
      draw_tty(w);
      break;
    case menu:
      break;
  }
}

}  // namespace toolkit
