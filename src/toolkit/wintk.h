// The window toolkit: one record type for every frame and control, the
// toolkit's globals, and its operations.
#pragma once

#include <cstdint>

#include "pc/display/graphics.h"

namespace toolkit {

struct widget;
struct figstruct;

using xv_label_type = char[60];
using xv_handler = void (*)(widget* w);
using Xv_opaque = widget*;
using ptrfig = figstruct*;

enum xv_package : std::int16_t {
  frame = 0,
  button = 1,
  textfield = 2,
  setting = 3,
  message = 4,
  canvas = 5,
  tty = 6,
  menu = 7,
};

enum t_field_type : std::int16_t { text_field = 0, real_field = 1, int_field = 2 };

inline constexpr int kMaxItems = 20;

struct sframe {
  Xv_opaque over;   // the frame above in the stacking ring (top: the bottom one)
  Xv_opaque under;  // the frame below (bottom: the top one)
  ptrfig Pw;        // the screen beneath while open, or null
  std::int32_t areaw;
  int dxmin, dymin;
  int interfere;
  int mapped;
  int adjust_exit;
  Xv_opaque mouse_obj;
  pc::viewporttype gr_out;
};

struct sbutton {
  int icon_label;
  ptrfig Pimageb;
};

struct smessage {
  int icon_msg;
  ptrfig Pimagem;
};

struct stextfield {
  char panel_value[60];
  double panel_real;
  int panel_int;
  int min_value, max_value;
  int value_length;
  t_field_type field_type;
};

struct ssetting {
  int itens_setting;
  int sel_setting;
  const char* item_setting[kMaxItems];
  int exclusive;
};

struct scanvas {
  int can_xext, can_yext;
};

struct stty {
  int tty_xext, tty_yext;
  int xc, yc;
  std::uint16_t bsize, bcsr, bstart, tstart, tend;
  int dxtty;
  char* Pb;
};

struct smenu {
  int itens_menu;
  int sel_menu;
  const char* item_menu[kMaxItems];
  Xv_opaque item_submenu[kMaxItems];
};

union kind_record {
  toolkit::sframe sframe;
  toolkit::sbutton sbutton;
  toolkit::smessage smessage;
  toolkit::stextfield stextfield;
  toolkit::ssetting ssetting;
  toolkit::scanvas scanvas;
  toolkit::stty stty;
  toolkit::smenu smenu;
};

struct widget {
  xv_label_type xv_label;
  int x, y;
  int dx, dy;
  int fore_color, back_color;
  Xv_opaque owner;
  Xv_opaque next;
  Xv_opaque menu_name;
  xv_handler notify_handler;
  xv_handler event_handler;
  void* client_data;
  xv_package o_type;
  kind_record v;
};

}  // namespace toolkit

namespace toolkit {

// A saved screen rectangle in blocks of `nlines` rows, each a graphics image.
struct figstruct {
  int blocks;  // index of the last block
  std::uint16_t blocksize;
  std::uint16_t lastblocksize;
  void* v[1];  // blocks + 1 entries, allocated to fit
};

// --- Globals -----------------------------------------------------------------
extern int wallpaper;
extern int normal_bsize;
extern int normal_length;
extern int c_normal, c_active, c_light, c_shadow, c_white, c_black, c_overwrite, c_edit, c_insert,
    c_hatch;
extern int type_hatch;
extern int use_palette;
extern void* normal_client_data;
extern int nlines;
extern int insert;
extern int xv_ok;
extern int xv_end;
extern char ulttxt[60];
extern int ie_locx, ie_locy;
extern int ie_code;
extern int ie_shiftcode;
// The codes ie_code takes besides a key's character code (1 to 255).
enum : int {
  kPointerMoved = 256,    // no button down
  kPointerDragged = 257,  // a button down
  kButtonChange = 1000,   // + 10 x the old button bits + the new ones
  kExtendedKey = 2000,    // + the scan code the keyboard gives after a 0
};
// The code of the button bits changing from `old_bits` to `new_bits`.
constexpr int button_change(int old_bits, int new_bits) {
  return kButtonChange + 10 * old_bits + new_bits;
}
inline constexpr int kLeftPressed = button_change(0, 1), kRightPressed = button_change(0, 2);
extern Xv_opaque active_w, active_o;
extern Xv_opaque w_base, o_base;
extern int redrawing_frame;
extern void (*interposer)();
extern int m_pages;
extern unsigned char gray50[8];
extern Xv_opaque base_menu, active_menu;
extern int to_save;
extern ptrfig Pmove, Ptemp;
extern std::int32_t areamove;

// --- Widget model and creation --------------------------------------------------
void xv_init(int driver, int mode);
// Every global back to its start value, as a new run of the program has them.
void restart_toolkit();
// The colour roles for a screen whose highest colour index is `maxcolor`.
void colour_roles(int maxcolor);
Xv_opaque xv_create(xv_package kind);
void item_create(const char* text);
void nothing(Xv_opaque w);
void nointerpose();
void impossible();
void wait_button();

// --- Screen image blocks ----------------------------------------------------------
std::int32_t maxavail();
std::int32_t figuresize(int x1, int y1, int x2, int y2);
void getfiguremem(ptrfig* p, int dx, int dy);
void freefiguremem(ptrfig p);
void getfigure(int x1, int y1, int x2, int y2, ptrfig p);
void putfigure(int x, int y, ptrfig p, unsigned op);
void movefigure(ptrfig from, ptrfig to);
void drawbitmap(int x, int y, int* dx, int* dy, ptrfig* cache, const char* name);

// A failed allocation check: the classic message, then the program aborts.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

}  // namespace toolkit

// `text` is the condition as the message shows it.
#define WINTK_ASSERT(cond, text) \
  ((cond) ? (void)0 : ::toolkit::assertion_failed(text, __FILE__, __LINE__))

namespace toolkit {

// --- Object drawing -----------------------------------------------------------------
void draw_object(Xv_opaque w, int pressed);
void square(int x, int y, int dx, int dy, int pressed, int fill);
void set_fill(int color);
void write_frame_label(Xv_opaque w);
void redraw_background(Xv_opaque w, int release);
void size_adjust(int* x, int* y, int* dx, int* dy, int dxmin, int dymin);
void total_view();
void window_view(Xv_opaque w);
void direct_output();
void callback(xv_handler h, Xv_opaque w);

// --- Window stack -----------------------------------------------------------------
void open_window(Xv_opaque w);
void close_window(Xv_opaque w);
void Back();
void xv_set(Xv_opaque w, const char* label);
void rearrange(Xv_opaque w, int to_back);
void Flip(Xv_opaque w, int grab, int keep);
void save_image(Xv_opaque w);
int conflicts(Xv_opaque w, int x, int y, int dx, int dy);
int something_below(Xv_opaque w, int x, int y, int dx, int dy);

// --- Event loop -------------------------------------------------------------------
void xv_main_loop(Xv_opaque f);

// --- Menus, settings and text fields ----------------------------------------------------
void menu_show(Xv_opaque m);
void Editar(char* text, int x, int y, int cursor, int width);

// --- Text panes -------------------------------------------------------------------
void ttysw_output(Xv_opaque pane, const char* text);
void tty_clear(Xv_opaque pane, int* counter);
void inclim(std::uint16_t* v, std::uint16_t max);
void declim(std::uint16_t* v, std::uint16_t max);
std::uint16_t sumlim(std::uint16_t a, std::uint16_t b, std::uint16_t c);

}  // namespace toolkit
