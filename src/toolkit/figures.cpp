// Screen image blocks: saved rectangles in strips of `nlines` rows, each a
// heap block of its own, and bitmap files drawn once and then kept.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/dos/alloc.h"
#include "toolkit/wintk.h"

namespace toolkit {

namespace {

// One pointer more than blocks, because the last strip is there even when it has a single row.
std::size_t record_bytes(int blocks) {
  return offsetof(figstruct, v) + static_cast<std::size_t>(blocks + 1) * sizeof(void*);
}

std::int32_t heap_bytes(std::size_t request) {
  return static_cast<std::int32_t>(pc::heap_block_bytes(request));
}

std::uint16_t word_at(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// Gives the largest single piece, not a sum: coreleft() 40000 with free blocks of 52000 and 9000
// gives 52000.
std::int32_t maxavail() {
  WINTK_ASSERT(pc::heapcheck() != pc::_HEAPCORRUPT, "heapcheck()!=_HEAPCORRUPT");
  std::int32_t result = static_cast<std::int32_t>(pc::coreleft());
  pc::heapinfo hi{};
  hi.ptr = nullptr;
  while (pc::heapwalk(&hi) == pc::_HEAPOK) {
    if (!hi.in_use && static_cast<std::int32_t>(hi.size) > result)
      result = static_cast<std::int32_t>(hi.size);
  }
  return result;
}

// Our allocator's own figures (header and rounding per block) replace the
// classic 16-byte paragraph estimate, so the result is exactly what
// getfiguremem takes: a safe upper bound of the need.
std::int32_t figuresize(int x1, int y1, int x2, int y2) {
  // The corners are inclusive. If nlines were 50, rows 0 to 120 would give n = 2 and r = 20: two
  // strips of 50 rows and a last one of 21.
  const int n = (y2 - y1) / nlines;
  const int r = (y2 - y1) % nlines;
  std::int32_t total = heap_bytes(record_bytes(n));
  total += n * heap_bytes(pc::imagesize(x1, y1, x2, y1 + nlines - 1));
  total += heap_bytes(pc::imagesize(x1, y1, x2, y1 + r));
  return total;
}

// dx and dy are distances between corners, so the picture holds dy + 1 rows. The caller owns the
// result and releases it with freefiguremem; getfigure must use the same distances, as they fix
// the size of the strips.
void getfiguremem(ptrfig* p, int dx, int dy) {
  const int n = dy / nlines;
  *p = static_cast<ptrfig>(pc::farmalloc(record_bytes(n)));
  WINTK_ASSERT(*p != nullptr, "*p!=NULL");
  (*p)->blocks = n;
  (*p)->blocksize = static_cast<std::uint16_t>(pc::imagesize(0, 1, dx, nlines));
  for (int i = 0; i < n; ++i) {
    (*p)->v[i] = pc::farmalloc((*p)->blocksize);
    WINTK_ASSERT((*p)->v[i] != nullptr, "(*p)->v[i]!=NULL");
  }
  (*p)->lastblocksize = static_cast<std::uint16_t>(pc::imagesize(0, 0, dx, dy % nlines));
  const int nb = n;
  (*p)->v[nb] = pc::farmalloc((*p)->lastblocksize);
  WINTK_ASSERT((*p)->v[nb] != nullptr, "(*p)->v[nb]!=NULL");
}

void freefiguremem(ptrfig p) {
  // The strips go before the record that holds their pointers; index blocks is the last strip.
  for (int i = p->blocks; i >= 0; --i) pc::farfree(p->v[i]);
  pc::farfree(p);
}

void getfigure(int x1, int y1, int x2, int y2, ptrfig p) {
  int top = y1;
  for (int i = 0; i <= p->blocks; ++i) {
    // Stops the last strip at y2: with nlines 50, rows 10 to 130 are read as 10-59, 60-109 and
    // 110-130.
    const int bottom = std::min(top + nlines - 1, y2);
    pc::getimage(x1, top, x2, bottom, p->v[i]);
    top = bottom + 1;
  }
}

void putfigure(int x, int y, ptrfig p, unsigned op) {
  for (int i = 0; i <= p->blocks; ++i)
    pc::putimage(x, y + i * nlines, p->v[i], static_cast<int>(op));
}

// Copies pixels between two pictures of equal size; from stays the caller's to free, as Flip does.
void movefigure(ptrfig from, ptrfig to) {
  for (int i = 0; i < from->blocks; ++i) std::memcpy(to->v[i], from->v[i], from->blocksize);
  std::memcpy(to->v[from->blocks], from->v[from->blocks], from->lastblocksize);
}

void drawbitmap(int x, int y, int* dx, int* dy, ptrfig* cache, const char* name) {
  if (*cache != nullptr) {
    putfigure(x, y, *cache, pc::COPY_PUT);
    // An image block begins with its width and height, both less one, so a cached picture gives
    // back its size without the file.
    const auto* first = static_cast<const unsigned char*>((*cache)->v[0]);
    const auto* last = static_cast<const unsigned char*>((*cache)->v[(*cache)->blocks]);
    *dx = word_at(first);
    *dy = (*cache)->blocks * nlines + word_at(last + 2);
    return;
  }
  std::string path = name;
  if (const char* dir = std::getenv("BMP")) path = std::string(dir) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  // 54 bytes of BMP headers and 16 palette entries of 4 bytes.
  unsigned char header[118];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) {
    std::fclose(f);
    return;
  }
  const int w = word_at(header + 18), h = word_at(header + 22);
  // The row buffer holds 332 bytes (664 pixels), and no picture is taller
  // than the screen: anything else draws nothing.
  constexpr int kRowBuffer = 332;
  // Two pixels to a byte, padded to 4 bytes: w 10 gives 17 / 8 = 2 groups, or 8 bytes.
  const int row_bytes = ((w + 7) / 8) * 4;
  if (w < 1 || h < 1 || row_bytes > kRowBuffer || h > pc::getmaxy() + 1) {
    std::fclose(f);
    return;
  }
  *dx = w - 1;
  *dy = h - 1;
  if (use_palette == 1) {
    for (int i = 0; i < 16; ++i) {
      // Entries are stored as blue, green, red from 0 to 255; the colour registers take 0 to 63,
      // so 252 becomes 63.
      pc::setrgbpalette(i, header[56 + 4 * i] / 4, header[55 + 4 * i] / 4, header[54 + 4 * i] / 4);
      pc::setpalette(i, i);
    }
  }
  unsigned char row[kRowBuffer];
  // BMP rows run from the bottom up.
  for (int r = y + *dy; r >= y; --r) {
    // A short file draws the rows it holds.
    if (std::fread(row, 1, static_cast<std::size_t>(row_bytes), f) !=
        static_cast<std::size_t>(row_bytes))
      break;
    for (int c = 0; c <= *dx; ++c) {
      const unsigned char b = row[c / 2];
      pc::putpixel(x + c, r, (c % 2 == 0) ? b >> 4 : b & 0x0F);
    }
  }
  std::fclose(f);
  // The picture is read back from the screen for later calls; when memory is short the cache stays
  // null and the next call reads the file again.
  if (maxavail() >= figuresize(0, 0, *dx, *dy)) {
    getfiguremem(cache, *dx, *dy);
    getfigure(x, y, x + *dx, y + *dy, *cache);
  }
}

}  // namespace toolkit
