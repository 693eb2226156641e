#include "app/pcx.h"

#include <cstring>
#include <string>

#include "app/files.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "input/mickey.h"
#include "pc/display/graphics.h"
#include "pc/dos/dir.h"
#include "pc/dos/replacing_file.h"

namespace app {

using namespace toolkit;

namespace {

constexpr int kWidth = 610, kHeight = 311;
constexpr int kRunMark = 0xC0, kLongestRun = 63;
constexpr unsigned char colmark = 0x0C;

// The file's palette: the screen's colours but for colour 6, given here as
// (170, 170, 0).
constexpr TRIPLET ega[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 170, 0}, {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The pending run: its pixel value (-1 for none) and length.
int csave = -1;
int n = -1;

}  // namespace

void reset_pcx() {
  csave = n = -1;
}

namespace {

PCXHDR header() {
  PCXHDR h{};
  h.maker = 10;
  h.version = 5;
  h.code = 1;
  h.bpp = 8;
  h.x1 = 0;
  h.y1 = 0;
  h.x2 = kWidth - 1;
  h.y2 = kHeight - 1;
  h.hres = 640;
  h.vres = 480;
  std::memcpy(h.triple, ega, sizeof ega);
  h.vmode = 0;
  h.nplanes = 1;
  h.bpl = kWidth;
  h.pal = 2;
  return h;
}

bool put(int byte, std::FILE* fp) {
  return std::fputc(byte, fp) != EOF;
}

}  // namespace

int pcx_putc(unsigned c, unsigned count, std::FILE* fp) {
  if (count <= 1 && c < kRunMark) return put(static_cast<int>(c), fp) ? 0 : -1;
  while (count > kLongestRun) {
    if (!put(kRunMark + kLongestRun, fp) || !put(static_cast<int>(c), fp)) return -1;
    count -= kLongestRun;
  }
  if (count != 0 && (!put(static_cast<int>(kRunMark + count), fp) || !put(static_cast<int>(c), fp)))
    return -1;
  return 0;
}

int pcx_xputc(int c, std::FILE* fp) {
  if (c == -1) {
    if (csave != -1 && pcx_putc(static_cast<unsigned>(csave), static_cast<unsigned>(n), fp) != 0)
      return -1;
    csave = n = -1;
    return 0;
  }
  if (c == csave) {
    ++n;
    return 0;
  }
  if (csave != -1 && pcx_putc(static_cast<unsigned>(csave), static_cast<unsigned>(n), fp) != 0)
    return -1;
  csave = c;
  n = 1;
  return 0;
}

// The picture is written through a temporary file and takes the name only
// once whole. The name is held to the characters a DOS name may have, as a
// save's is (a picture is never offered by the picker, so it may be longer).
int PCX() {
  char name[sizeof BUF + 4];
  std::snprintf(name, sizeof name, "%s.pcx", BUF);
  std::snprintf(graftitel, sizeof graftitel, "%s", name);
  if (!pc::dos_name_characters(BUF)) {
    firror();
    return 0;
  }
  pc::ReplacingFile file(name);
  std::FILE* fp = file.stream();
  if (fp == nullptr) {
    firror();
    return 0;
  }
  // A run left over by an earlier failed picture is not this picture's.
  csave = n = -1;
  const PCXHDR h = header();
  bool ok = std::fwrite(&h, 1, 128, fp) == 128;
  // Every run ends with its row: readers that decode row by row refuse a
  // run that crosses into the next.
  for (int y = 0; y < kHeight && ok; ++y) {
    for (int x = 0; x < kWidth && ok; ++x)
      ok = pcx_xputc(static_cast<int>(pc::getpixel(x, y)), fp) == 0;
    ok = ok && pcx_xputc(-1, fp) == 0;
  }
  ok = ok && put(colmark, fp);
  for (int i = 0; i < 16 && ok; ++i) ok = std::fwrite(ega, 1, sizeof ega, fp) == sizeof ega;
  ok = ok && file.publish().empty() && file.close().empty();
  if (!ok) {
    csave = n = -1;
    firror();
    return 0;
  }
  return 1;
}

void pcxname(Xv_opaque obj) {
  if (!name_from(obj->v.stextfield.panel_value, ".pcx")) return;
  close11(nullptr);
  input::cursor_off();
  xv_set(frame8, graftitel);
  if (PCX() == 1) input::cursor_on();
}

}  // namespace app
