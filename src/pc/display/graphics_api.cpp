// The classic graphics calls, forwarding to the current machine's graphics.
#include "pc/display/graphics.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

// Looks the machine up on each call, so the classic functions follow a change of current machine.
// Keep no copy of the reference across calls.
Graphics& g() {
  return current().graphics();
}

// A null pointer becomes an empty view, because building a `string_view` from null is undefined;
// the text calls below rely on this.
std::string_view text_of(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

// The font array serves as an identity: `registerfarbgifont` compares its address and never reads
// its characters.
const char EGAVGA_driver_far[] = "EGAVGA";
const char small_font_far[] = "SMALL";

void initgraph(int* driver, int* mode, const char*) {
  // The returned code is dropped here because `open` also leaves it for `graphresult`.
  g().open(driver, mode);
}

void closegraph() {
  restorecrtmode();
}

void restorecrtmode() {
  // The mode set comes first: the console's `reset` expects to run after it, restoring the
  // whole-screen window and default colours.
  current().screen().set_mode(VideoMode::Text);
  current().console().reset();
}

void graphdefaults() {
  g().reset();
}

// Reading takes the code, so a caller that both tests it and passes it to `grapherrormsg` must
// store it first.
int graphresult() {
  return g().take_result();
}

const char* grapherrormsg(int code) {
  switch (code) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "(BGI) graphics not installed";
    case grNotDetected:
      return "Graphics hardware not detected";
    case grFileNotFound:
      return "Device driver file not found";
    case grInvalidDriver:
      return "Invalid device driver file";
    case grNoLoadMem:
      return "Not enough memory to load driver";
    case grNoScanMem:
      return "Out of memory in scan fill";
    case grNoFloodMem:
      return "Out of memory in flood fill";
    case grFontNotFound:
      return "Font file not found";
    case grNoFontMem:
      return "Not enough memory to load font";
    case grInvalidMode:
      return "Invalid graphics mode for selected driver";
    case grIOerror:
      return "Graphics I/O error";
    case grInvalidFont:
      return "Invalid font file";
    case grInvalidFontNum:
      return "Invalid font number";
    case grInvalidVersion:
      return "Invalid version number";
    // grError (-11) has no case of its own and lands here, together with any unlisted code such as
    // 1 or -15.
    default:
      return "Graphics error";
  }
}

int getgraphmode() {
  return VGAHI;
}

const char* getdrivername() {
  return "EGAVGA";
}

int registerfarbgidriver(const void*) {
  return VGA;
}

int registerfarbgifont(const void* font) {
  // Only the address of the built-in array matches; a copy of its text gives -13. The failure is
  // just returned, not recorded for `graphresult`. The `int{}` casts give both branches, which
  // come from different enums, one type.
  return font == small_font_far ? int{SMALL_FONT} : int{grInvalidFont};
}

int registerbgidriver(const void* driver) {
  return registerfarbgidriver(driver);
}

int registerbgifont(const void* font) {
  return registerfarbgifont(font);
}

int getmaxx() {
  return Screen::kWidth - 1;
}

int getmaxy() {
  return Screen::kHeight - 1;
}

int getmaxcolor() {
  return MAXCOLORS;
}

void setviewport(int left, int top, int right, int bottom, int clip) {
  g().set_viewport(left, top, right, bottom, clip != 0);
}

void getviewsettings(viewporttype* viewport) {
  if (viewport) *viewport = g().viewport();
}

void clearviewport() {
  g().clear_viewport();
}

void cleardevice() {
  g().clear_device();
}

void setcolor(int colour) {
  g().set_colour(colour);
}

int getcolor() {
  return g().colour();
}

void setbkcolor(int colour) {
  g().set_background(colour);
}

int getbkcolor() {
  return g().background();
}

void setpalette(int entry, int colour) {
  g().set_palette(entry, colour);
}

void setallpalette(const palettetype* palette) {
  if (palette) g().set_all_palette(*palette);
}

void getpalette(palettetype* palette) {
  if (palette) *palette = g().palette();
}

palettetype* getdefaultpalette() {
  // Hands out a pointer into the `Graphics` object, not a copy: the caller must not free it, and
  // writes through it change the stored palette.
  return g().default_palette();
}

int getpalettesize() {
  return MAXCOLORS + 1;
}

void setrgbpalette(int colornum, int red, int green, int blue) {
  g().set_rgb(colornum, red, green, blue);
}

void setlinestyle(int style, unsigned pattern, int thickness) {
  g().set_line_style(style, pattern, thickness);
}

void getlinesettings(linesettingstype* settings) {
  if (settings) *settings = g().line_settings();
}

void setwritemode(int mode) {
  g().set_write_mode(mode);
}

int getx() {
  return g().x();
}

int gety() {
  return g().y();
}

void moveto(int x, int y) {
  g().move_to(x, y);
}

void moverel(int dx, int dy) {
  g().move_rel(dx, dy);
}

void lineto(int x, int y) {
  g().line_to(x, y);
}

void linerel(int dx, int dy) {
  g().line_rel(dx, dy);
}

void line(int x1, int y1, int x2, int y2) {
  g().line(x1, y1, x2, y2);
}

void rectangle(int left, int top, int right, int bottom) {
  g().rectangle(left, top, right, bottom);
}

void drawpoly(int n, const int* points) {
  g().draw_poly(n, points);
}

// A pattern outside 0 to 12 records grError and leaves both the old style and the old colour in
// place.
void setfillstyle(int pattern, int colour) {
  g().set_fill_style(pattern, colour);
}

void setfillpattern(const char* pattern, int colour) {
  // The cast keeps each row's bits where `char` is signed: -128 is read as 0x80, the leftmost
  // pixel. Null passes through, and `set_fill_pattern` records grError for it.
  g().set_fill_pattern(reinterpret_cast<const std::uint8_t*>(pattern), colour);
}

void setfillpattern(const unsigned char* pattern, int colour) {
  g().set_fill_pattern(pattern, colour);
}

void getfillsettings(fillsettingstype* settings) {
  if (settings) *settings = g().fill_settings();
}

// Gives the user pattern even while a built-in style is selected. Exactly eight bytes are written
// with no terminator, and rows may be zero, so the result is not a C string.
void getfillpattern(char* pattern) {
  if (!pattern) return;
  const auto& p = g().user_pattern();
  for (int i = 0; i < 8; ++i) pattern[i] = static_cast<char>(p[i]);
}

void bar(int left, int top, int right, int bottom) {
  g().bar(left, top, right, bottom);
}

// With a depth of zero or less only the outlined front is drawn, and `topflag` has no effect.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
  g().bar3d(left, top, right, bottom, depth, topflag != 0);
}

// `n` counts points, so the array holds 2 * n ints. Null or fewer than two points records grError.
// Repeating the first point at the end is optional, as the outline closes itself.
void fillpoly(int n, const int* points) {
  g().fill_poly(n, points);
}

// Only the low four bits of `border` count, so 16 acts as 0. A seed outside the clip rectangle, or
// on a border pixel, draws nothing and records no error.
void floodfill(int x, int y, int border) {
  g().flood_fill(x, y, border);
}

void putpixel(int x, int y, int colour) {
  g().put_pixel(x, y, colour);
}

unsigned getpixel(int x, int y) {
  return g().get_pixel(x, y);
}

unsigned imagesize(int left, int top, int right, int bottom) {
  // Static, so it needs no current machine. Corners (0, 0) and (9, 4) span 10 x 5 pixels: 4 + 5 *
  // 5 = 29 bytes. Check for 0, the answer for extents too large for the header, before allocating.
  return Graphics::image_size(left, top, right, bottom);
}

void getimage(int left, int top, int right, int bottom, void* image) {
  g().get_image(left, top, right, bottom, image);
}

void putimage(int left, int top, const void* image, int op) {
  g().put_image(left, top, image, op);
}

void settextstyle(int font, int direction, int charsize) {
  g().set_text_style(font, direction, charsize);
}

void settextjustify(int horiz, int vert) {
  g().set_text_justify(horiz, vert);
}

void setusercharsize(int multx, int divx, int multy, int divy) {
  g().set_user_char_size(multx, divx, multy, divy);
}

void gettextsettings(textsettingstype* settings) {
  if (settings) *settings = g().text_settings();
}

void outtext(const char* text) {
  g().out_text(text_of(text));
}

void outtextxy(int x, int y, const char* text) {
  g().out_text_xy(x, y, text_of(text));
}

int textwidth(const char* text) {
  return g().text_width(text_of(text));
}

int textheight(const char* text) {
  return g().text_height(text_of(text));
}

}  // namespace pc
