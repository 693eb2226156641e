/*
 * Puts BGI-style calls onto the current machine's screen, so a machine must be current for mode
 * changes and pixel access. initgraph leaves a result code in g_result, which graphresult hands
 * out. The pixel calls check coordinates against the screen first.
 */
#include "pc/graphics.h"
#include "pc/machine.h"

namespace pc {

namespace {
int g_result = grOk;
}

void initgraph(int* driver, int* mode, const char*) {
  // EGA is refused too, and a refused call leaves the driver, the mode and the screen as they
  // were.
  if (*driver != DETECT && *driver != VGA) {
    g_result = grInvalidDriver;
    return;
  }
  *driver = VGA;
  *mode = VGAHI;
  current().screen().set_mode(VideoMode::Graphics);
  g_result = grOk;
}

void closegraph() {
  restorecrtmode();
}

void restorecrtmode() {
  current().screen().set_mode(VideoMode::Text);
  current().console().reset();
}

int graphresult() {
  // Reading clears the code: after a failed initgraph, a second call gives grOk.
  int r = g_result;
  g_result = grOk;
  return r;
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
    case grInvalidMode:
      return "Invalid graphics mode for selected driver";
    default:
      return "Graphics error";
  }
}

int getmaxx() {
  return Screen::kWidth - 1;
}
int getmaxy() {
  return Screen::kHeight - 1;
}
int getmaxcolor() {
  return 15;
}

void putpixel(int x, int y, int colour) {
  // A point off the screen is dropped without an error.
  if (x < 0 || y < 0 || x >= Screen::kWidth || y >= Screen::kHeight) return;
  current().screen().set_pixel(x, y, static_cast<std::uint8_t>(colour));
}

unsigned getpixel(int x, int y) {
  if (x < 0 || y < 0 || x >= Screen::kWidth || y >= Screen::kHeight) return 0;
  return current().screen().pixel(x, y);
}

}  // namespace pc
