// The BGI-style graphics library of the platform: 640 x 480 in 16 colours.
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
  grInvalidMode = -10,
  grError = -11,
};

// Opens the 640 x 480 16-colour mode; `path` (the driver directory) is
// accepted and unused, the driver being built in.
void initgraph(int* driver, int* mode, const char* path);
void closegraph();
void restorecrtmode();
int graphresult();
const char* grapherrormsg(int code);

int getmaxx();
int getmaxy();
int getmaxcolor();

void putpixel(int x, int y, int colour);
unsigned getpixel(int x, int y);

}  // namespace pc
