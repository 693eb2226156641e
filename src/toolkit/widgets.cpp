// The widget model: the toolkit's globals, start-up and widget creation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/mickey.h"
#include "pc/dos/alloc.h"
#include "pc/dos/process.h"
#include "pc/dos/sound.h"
#include "toolkit/wintk.h"

namespace toolkit {

using pc::getmaxcolor;
using pc::getmaxx;
using pc::getmaxy;

int wallpaper = 0;
// The ring size for tty panes created from now on; xv_create() narrows it to 16 bits, so it must
// not exceed 65535.
int normal_bsize = 1000;
int normal_length = 20;
int c_normal = 7, c_active = 2, c_light = 15, c_shadow = 0, c_white = 15, c_black = 0,
    c_overwrite = 12, c_edit = 1, c_insert = 14, c_hatch = 3;
int type_hatch = 8;
int use_palette = 1;
void* normal_client_data = nullptr;
int nlines = 60;
int insert = 0;
int xv_ok = 0;
int xv_end = 0;
char ulttxt[60] = "";
int ie_locx = 0, ie_locy = 0;
int ie_code = 0;
int ie_shiftcode = 0;
Xv_opaque active_w = nullptr, active_o = nullptr;
Xv_opaque w_base = nullptr, o_base = nullptr;
int redrawing_frame = 0;
void (*interposer)() = nullptr;
// How many pages ttysw_output() may start before it stops. Its page count never equals -1, so -1
// means no limit, and the function puts -1 back when it ends.
int m_pages = -1;
unsigned char gray50[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
Xv_opaque base_menu = nullptr, active_menu = nullptr;
int to_save = 0;
ptrfig Pmove = nullptr, Ptemp = nullptr;
std::int32_t areamove = 0;

// Repeats the initial values above, so a changed default must be changed in both places. Pointers
// are only set to null; no widget or image is freed here.
void restart_toolkit() {
  wallpaper = 0;
  normal_bsize = 1000;
  normal_length = 20;
  c_normal = 7, c_active = 2, c_light = 15, c_shadow = 0, c_white = 15, c_black = 0;
  c_overwrite = 12, c_edit = 1, c_insert = 14, c_hatch = 3;
  type_hatch = 8;
  use_palette = 1;
  normal_client_data = nullptr;
  nlines = 60;
  insert = 0;
  xv_ok = xv_end = 0;
  std::memset(ulttxt, 0, sizeof ulttxt);
  ie_locx = ie_locy = ie_code = ie_shiftcode = 0;
  active_w = active_o = w_base = o_base = nullptr;
  redrawing_frame = 0;
  interposer = nullptr;
  m_pages = -1;
  base_menu = active_menu = nullptr;
  to_save = 0;
  Pmove = Ptemp = nullptr;
  areamove = 0;
}

void assertion_failed(const char* condition, const char* file, int line) {
  const char* base = std::strrchr(file, '/');
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition,
               base ? base + 1 : file, line);
  pc::abort();
}

void nothing(Xv_opaque) {}

void nointerpose() {}

// Signals a refused operation: a short beep, and xv_ok at 0 for the caller to test.
void impossible() {
  pc::sound(1000);
  pc::delay(10);
  pc::nosound();
  xv_ok = 0;
}

// Reads the mouse at least once, because mouseb holds only the state of the last read.
void wait_button() {
  do {
    input::mouse_read();
  } while (input::mouseb != 0);
}

// With four or more colour indexes above 0 the roles stay as they are. For two colours the second
// block corrects the first, so the order matters: c_active goes 2, then 1, while c_edit keeps 0.
void colour_roles(int maxcolor) {
  if (maxcolor < 4) {
    c_normal = 1;
    c_active = 2;
    c_light = 3;
    c_white = 3;
    c_overwrite = 3;
    c_edit = 0;
    c_insert = 2;
    c_hatch = 1;
  }
  if (maxcolor == 1) {
    c_normal = 0;
    c_active = 1;
    c_light = 1;
    c_white = 1;
    c_overwrite = 1;
    c_insert = 1;
  }
}

void xv_init(int driver, int mode) {
  pc::initgraph(&driver, &mode, std::getenv("TCBGI"));
  const int result = pc::graphresult();
  if (result != pc::grOk) {
    pc::restorecrtmode();
    std::printf("%s\n", pc::grapherrormsg(result));
    return;
  }
  input::mouse_init();
  colour_roles(getmaxcolor());
  // The mouse driver counts 640 columns across a 320-pixel screen, hence the factor.
  if (getmaxx() == 319) input::x_factor = 2;
  if (wallpaper == 0) {
    pc::setfillstyle(type_hatch, c_hatch);
    pc::bar(0, 0, getmaxx(), getmaxy());
  }
  insert = 0;
  active_w = nullptr;
  interposer = nointerpose;
}

Xv_opaque xv_create(xv_package kind) {
  // A control or menu needs a frame to belong to.
  if (kind != frame && w_base == nullptr) return nullptr;
  auto* obj = static_cast<widget*>(pc::farmalloc(sizeof(widget)));
  WINTK_ASSERT(obj != nullptr, "obj!=NULL");
  // Fields not set below rely on this zeroing, among them a tty's bcsr and a frame's ring links.
  std::memset(static_cast<void*>(obj), 0, sizeof(widget));
  if (kind != frame && kind != menu) {
    // New controls go in right behind the frame, so after A and then B the list is B, A, and
    // route() finds the later one first where they overlap.
    obj->next = w_base->next;
    w_base->next = obj;
  } else {
    obj->next = nullptr;
  }
  // item_create() adds to this widget, so a menu's or setting's items must be added before the
  // next widget is created.
  o_base = obj;
  obj->notify_handler = nothing;
  obj->event_handler = nothing;
  obj->menu_name = nullptr;
  obj->o_type = kind;
  obj->fore_color = c_black;
  obj->back_color = c_white;
  obj->client_data = normal_client_data;
  obj->x = 0;
  obj->y = 0;
  obj->dx = 99;
  obj->dy = 12;
  obj->xv_label[0] = '\0';
  switch (kind) {
    case frame: {
      sframe& f = obj->v.sframe;
      f.mapped = 0;
      f.adjust_exit = 1;
      f.Pw = nullptr;
      f.dxmin = 99;
      f.dymin = 99;
      obj->dy = 99;
      f.mouse_obj = nullptr;
      // Set before owner is filled in below, so a frame owns itself and the controls created after
      // it belong to it.
      w_base = obj;
      break;
    }
    case button:
      obj->v.sbutton.icon_label = 0;
      obj->v.sbutton.Pimageb = nullptr;
      break;
    case message:
      obj->v.smessage.icon_msg = 0;
      obj->v.smessage.Pimagem = nullptr;
      break;
    case textfield: {
      stextfield& t = obj->v.stextfield;
      t.value_length = normal_length;
      t.panel_value[0] = '\0';
      t.panel_int = 0;
      t.panel_real = 0.0;
      t.min_value = -32767;
      t.max_value = 32767;
      t.field_type = text_field;
      break;
    }
    case setting:
      obj->v.ssetting.itens_setting = 0;
      obj->v.ssetting.sel_setting = 0;
      obj->v.ssetting.exclusive = 0;
      break;
    case menu:
      obj->v.smenu.itens_menu = 0;
      obj->v.smenu.sel_menu = 0;
      break;
    case canvas:
      obj->v.scanvas.can_xext = 1;
      obj->v.scanvas.can_yext = 1;
      break;
    case tty: {
      stty& t = obj->v.stty;
      t.tty_xext = 1;
      t.tty_yext = 1;
      t.bsize = static_cast<std::uint16_t>(normal_bsize);
      // bsize is the ring's last index, not its length: 1000 needs 1001 bytes, and inclim() wraps
      // from 1000 to 0.
      t.Pb = static_cast<char*>(pc::farmalloc(static_cast<unsigned long>(t.bsize) + 1));
      // The rest of the toolkit relies on the ring being there.
      WINTK_ASSERT(t.Pb != nullptr, "Pb!=NULL");
      // Equal start and end mean an empty ring.
      t.bstart = t.tstart = t.tend = 0;
      break;
    }
  }
  obj->owner = w_base;
  return obj;
}

// Stores the pointer, not a copy, so the text must outlive the widget. Items past kMaxItems, and
// calls for other kinds of widget, are silently dropped.
void item_create(const char* text) {
  if (o_base == nullptr) return;
  if (o_base->o_type == setting) {
    ssetting& s = o_base->v.ssetting;
    if (s.itens_setting >= kMaxItems) return;
    s.item_setting[s.itens_setting++] = text;
  } else if (o_base->o_type == menu) {
    smenu& m = o_base->v.smenu;
    if (m.itens_menu >= kMaxItems) return;
    m.item_menu[m.itens_menu++] = text;
  }
}

}  // namespace toolkit
