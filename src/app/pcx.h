// The graph window's picture saved as a PCX file: version 5, run-length
// encoded, one byte a pixel, a 256-entry palette at the end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

struct TRIPLET {
  unsigned char red, green, blue;
};

#pragma pack(push, 1)
struct PCXHDR {
  std::int8_t maker, version, code, bpp;
  std::int16_t x1, y1, x2, y2, hres, vres;
  TRIPLET triple[16];
  std::int8_t vmode, nplanes;
  std::int16_t bpl, pal;
  char unused[62];
};
#pragma pack(pop)
static_assert(sizeof(PCXHDR) == 132, "the header record is 132 bytes; the file gets 128");

// The encoder's pending run back to none, as its definition gives.
void reset_pcx();

void pcxname(Xv_opaque obj);
int PCX();
int pcx_xputc(int c, std::FILE* fp);
int pcx_putc(unsigned c, unsigned n, std::FILE* fp);

}  // namespace app
