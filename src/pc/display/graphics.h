// The BGI-style graphics library of the platform: 640 x 480 in 16 colours,
// under the classic names. Every call acts on the current machine's
// `pc::Graphics` (graphics_device.h); coordinates are relative to the
// viewport unless a comment says otherwise.
//
// Choices where the classic library leaves room, kept by the tests:
// - `imagesize` returns the exact byte count that `getimage` writes, with no
//   64 KB limit (4 bytes of header plus, per row, (width + 1) / 2 bytes).
// - `getimage` and `putimage` are viewport-relative and clipped at the
//   screen's edges only; `getimage` stores colour 0 for pixels off the screen.
// - Text is clipped per pixel at the viewport (with clipping on) or the
//   screen; the default font's characters lying wholly outside the clip
//   rectangle are skipped, stroked characters are clipped stroke by stroke.
// - The small stroked font is the Hershey simplex Roman font at
//   size / 16 of its design units: at size 4 a capital is 6 pixels high.
//   TOP_TEXT puts the top of the capitals at y, BOTTOM_TEXT the baseline.
//   Characters outside printable ASCII have no stroked glyph: they draw
//   nothing and take no width.
// - Justification puts the text box's left, centre or right edge (bottom,
//   centre or top) on the point, the right and bottom edges inclusive.
#pragma once

namespace pc {

// Drivers and modes.
enum GraphicsDriver { DETECT = 0, EGA = 3, VGA = 9 };
enum GraphicsMode { VGALO = 0, VGAMED = 1, VGAHI = 2 };
enum GraphicsError {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grNoScanMem = -6,
  grNoFloodMem = -7,
  grFontNotFound = -8,
  grNoFontMem = -9,
  grInvalidMode = -10,
  grError = -11,
  grIOerror = -12,
  grInvalidFont = -13,
  grInvalidFontNum = -14,
  grInvalidVersion = -18,
};

constexpr int MAXCOLORS = 15;

// Line styles (16-bit patterns, bit 15 first along the line) and widths.
enum LineStyle {
  SOLID_LINE = 0,
  DOTTED_LINE = 1,
  CENTER_LINE = 2,
  DASHED_LINE = 3,
  USERBIT_LINE = 4
};
enum LineWidth { NORM_WIDTH = 1, THICK_WIDTH = 3 };

// Fill styles: 8 x 8 patterns aligned to the screen; clear bits take colour 0.
enum FillStyle {
  EMPTY_FILL = 0,
  SOLID_FILL = 1,
  LINE_FILL = 2,
  LTSLASH_FILL = 3,
  SLASH_FILL = 4,
  BKSLASH_FILL = 5,
  LTBKSLASH_FILL = 6,
  HATCH_FILL = 7,
  XHATCH_FILL = 8,
  INTERLEAVE_FILL = 9,
  WIDE_DOT_FILL = 10,
  CLOSE_DOT_FILL = 11,
  USER_FILL = 12,
};

// Write modes of lines (`setwritemode`) and operations of `putimage`.
enum PutOperation { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

// Fonts: only the default bitmap font and the small stroked font are built
// in; asking for another gives grFontNotFound and the default font.
enum Font {
  DEFAULT_FONT = 0,
  TRIPLEX_FONT = 1,
  SMALL_FONT = 2,
  SANS_SERIF_FONT = 3,
  GOTHIC_FONT = 4
};
enum TextDirection { HORIZ_DIR = 0, VERT_DIR = 1 };
// Horizontal: LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT; vertical: BOTTOM_TEXT,
// CENTER_TEXT, TOP_TEXT.
enum TextJustification {
  LEFT_TEXT = 0,
  CENTER_TEXT = 1,
  RIGHT_TEXT = 2,
  BOTTOM_TEXT = 0,
  TOP_TEXT = 2,
};

struct viewporttype {
  int left = 0, top = 0, right = 0, bottom = 0;
  int clip = 0;
};

struct fillsettingstype {
  int pattern = 0;
  int color = 0;
};

struct linesettingstype {
  int linestyle = 0;
  unsigned upattern = 0;
  int thickness = 0;
};

struct textsettingstype {
  int font = 0;
  int direction = 0;
  int charsize = 0;
  int horiz = 0;
  int vert = 0;
};

// Palette entry -> colour register of the display (0 to 63 in EGA terms).
struct palettetype {
  unsigned char size = 0;
  signed char colors[MAXCOLORS + 1] = {};
};

struct pointtype {
  int x = 0, y = 0;
};

// The linked-in driver and font, for the register calls.
extern const char EGAVGA_driver_far[];
extern const char small_font_far[];

// --- Modes --------------------------------------------------------------
// Opens the 640 x 480 16-colour mode and resets the graphics state; `path`
// (the driver directory) is accepted and unused, the driver being built in.
void initgraph(int* driver, int* mode, const char* path);
void closegraph();
void restorecrtmode();
void graphdefaults();
int graphresult();  // the last error, then grOk again
const char* grapherrormsg(int code);
int getgraphmode();
const char* getdrivername();
// Both accept their built-in object and return its number (VGA,
// SMALL_FONT); a font other than the small font gives grInvalidFont.
int registerfarbgidriver(const void* driver);
int registerfarbgifont(const void* font);
int registerbgidriver(const void* driver);
int registerbgifont(const void* font);

// --- Screen and viewport -------------------------------------------------
int getmaxx();      // 639
int getmaxy();      // 479
int getmaxcolor();  // 15
// Screen coordinates; a viewport off the screen or inside out is refused
// with grError.
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* viewport);
// Fills the viewport with colour 0 and moves the current position to (0, 0).
void clearviewport();
// Clears the whole screen, keeps the viewport, current position (0, 0).
void cleardevice();

// --- Colours and palette ---------------------------------------------------
void setcolor(int colour);
int getcolor();
// Colour 0 shows as palette entry `colour` does.
void setbkcolor(int colour);
int getbkcolor();
// Maps palette entry `entry` (0-15) to colour register `colour` (0-63).
void setpalette(int entry, int colour);
void setallpalette(const palettetype* palette);  // entries of -1 stay as they are
void getpalette(palettetype* palette);
palettetype* getdefaultpalette();
int getpalettesize();
// Sets colour register `colornum` to 6-bit components (0-63).
void setrgbpalette(int colornum, int red, int green, int blue);

// --- Lines ------------------------------------------------------------------
void setlinestyle(int style, unsigned pattern, int thickness);
void getlinesettings(linesettingstype* settings);
// COPY_PUT or XOR_PUT, for line, lineto, linerel, rectangle and drawpoly.
void setwritemode(int mode);
int getx();
int gety();
void moveto(int x, int y);
void moverel(int dx, int dy);
void lineto(int x, int y);
void linerel(int dx, int dy);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
// `points` holds n pairs x, y.
void drawpoly(int n, const int* points);

// --- Fills -------------------------------------------------------------------
// USER_FILL selects the pattern last given to setfillpattern.
void setfillstyle(int pattern, int colour);
void setfillpattern(const char* pattern, int colour);  // 8 rows, bit 7 leftmost
void setfillpattern(const unsigned char* pattern, int colour);
void getfillsettings(fillsettingstype* settings);
void getfillpattern(char* pattern);  // the user pattern, 8 bytes
// Filled with the fill style; no outline.
void bar(int left, int top, int right, int bottom);
// A bar outlined in the current colour and line style, with a side of
// `depth` pixels and, when `topflag` is non-zero, a top.
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
// Filled with the fill style, outlined in the current colour and line style.
void fillpoly(int n, const int* points);
// Fills the region around (x, y) bounded by pixels of colour `border`.
void floodfill(int x, int y, int border);

// --- Pixels ------------------------------------------------------------------
void putpixel(int x, int y, int colour);  // clipped
unsigned getpixel(int x, int y);          // not clipped; 0 off the screen

// --- Images ------------------------------------------------------------------
// Layout: x extent (width - 1) and y extent (height - 1) as 16-bit words,
// then the rows, two pixels a byte, the left one in the high nibble.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* image);
void putimage(int left, int top, const void* image, int op);

// --- Text --------------------------------------------------------------------
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
// Stroked fonts at charsize 0: scales multx / divx and multy / divy of size 4.
void setusercharsize(int multx, int divx, int multy, int divy);
void gettextsettings(textsettingstype* settings);
// Draws at the current position; with horizontal text justified left (or
// vertical text justified bottom) the position moves past the text.
void outtext(const char* text);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

}  // namespace pc
