// Text output panes: a ring of characters per pane, shown a page at a time
// in the small stroked font, with a scroll bar to page back.
#include <cstring>

#include "toolkit/controls.h"
#include "toolkit/wintk.h"

namespace toolkit {

namespace {

// The stroked font's box starts at the top of its capitals, and its
// parentheses and slashes rise a pixel higher: a line's glyphs go two
// pixels below the line's top, so the first line stands clear of the text
// area's outline.
constexpr int kGlyphTop = 2;

void thumb(Xv_opaque pane) {
  stty& t = pane->v.stty;
  const int H = pane->dy - 20;
  const std::uint16_t total = sumlim(t.tend, static_cast<std::uint16_t>(-t.bstart), t.bsize);
  int L = H, T = pane->y + 10;
  if (total != 0) {
    const std::uint16_t shown = sumlim(t.bcsr, static_cast<std::uint16_t>(-t.tstart), t.bsize);
    const std::uint16_t before = sumlim(t.tstart, static_cast<std::uint16_t>(-t.bstart), t.bsize);
    L = static_cast<int>(static_cast<double>(H) * shown / total);
    T = pane->y + 10 + static_cast<int>(static_cast<double>(H) * before / total);
  }
  const int left = pane->x + t.dxtty + 5, right = pane->x + t.dxtty + 11;
  set_fill(c_active);
  pc::bar(left, pane->y + 10, right, T);
  pc::bar(left, T + L, right, pane->y + pane->dy - 10);
  if (L > 0) square(left, T, 6, L, 0, 1);
}

// Steps tstart back over n line feeds, then onto the line's first character.
void go_back(stty& t, int n) {
  if (t.tstart == t.bstart) return;
  int seen = 0;
  while (t.tstart != t.bstart && seen < n) {
    declim(&t.tstart, t.bsize);
    if (t.Pb[t.tstart] == '\n') ++seen;
  }
  if (t.tstart != t.bstart) inclim(&t.tstart, t.bsize);
}

}  // namespace

// A redraw is output that adds nothing from a fresh page at tstart, stopping
// when that page is full.
void tty_page_redraw(Xv_opaque pane) {
  stty& t = pane->v.stty;
  t.yc = pane->dy;
  t.bcsr = t.tstart;
  m_pages = 1;
  ttysw_output(pane, "");
}

void inclim(std::uint16_t* v, std::uint16_t max) {
  *v = *v >= max ? 0 : static_cast<std::uint16_t>(*v + 1);
}

void declim(std::uint16_t* v, std::uint16_t max) {
  *v = *v == 0 ? max : static_cast<std::uint16_t>(*v - 1);
}

std::uint16_t sumlim(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  const std::uint16_t sum = static_cast<std::uint16_t>(a + b + c + 1);
  return static_cast<std::uint16_t>(sum % (c + 1));
}

void tty_clear(Xv_opaque pane, int* counter) {
  stty& t = pane->v.stty;
  t.xc = 3;
  t.yc = 0;
  pc::bar3d(pane->x, pane->y, pane->x + t.dxtty, pane->y + pane->dy, 0, 0);
  t.tstart = t.bcsr;
  ++*counter;
}

void ttysw_output(Xv_opaque pane, const char* text) {
  stty& t = pane->v.stty;
  int pages = 0;
  if (pane->owner != active_w) open_window(pane->owner);
  if (pane->owner != active_w) {
    m_pages = -1;
    return;
  }
  window_view(pane->owner);
  pc::setfillstyle(pc::SOLID_FILL, pane->back_color);
  pc::setcolor(pane->fore_color);
  if (m_pages == -1) t.bcsr = t.tend;
  for (const char* c = text; *c; ++c) {
    t.Pb[t.tend] = *c;
    inclim(&t.tend, t.bsize);
    if (t.tend == t.bstart) {
      if (t.tstart == t.bstart) inclim(&t.tstart, t.bsize);
      if (t.bcsr == t.bstart) inclim(&t.bcsr, t.bsize);
      inclim(&t.bstart, t.bsize);
    }
  }
  if (t.bcsr == t.tend) {
    tty_clear(pane, &pages);
  } else {
    pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
    while (t.bcsr != t.tend) {
      const char ch = t.Pb[t.bcsr];
      if (t.xc + 7 > t.dxtty && ch != '\r') {
        t.xc = 3;
        t.yc += 8;
      }
      if (t.yc + 12 > pane->dy) {
        if (pages == m_pages) break;
        tty_clear(pane, &pages);
      }
      if (ch == '\n') {
        t.yc += 8;
      } else if (ch == '\r') {
        t.xc = 3;
      } else {
        const char glyph[2] = {ch, '\0'};
        pc::moveto(pane->x + t.xc, pane->y + t.yc + kGlyphTop);
        pc::outtext(glyph);
        t.xc = pc::getx() - pane->x;
      }
      inclim(&t.bcsr, t.bsize);
    }
    pc::settextstyle(pc::DEFAULT_FONT, pc::HORIZ_DIR, 1);
  }
  thumb(pane);
  direct_output();
  m_pages = -1;
}

void scroll_tty(Xv_opaque pane) {
  stty& t = pane->v.stty;
  if (ie_locx <= pane->dx - 11) return;
  if (ie_locy > pane->dy - 10) {
    // A page that shows the end of the text stays: there is no line below.
    while (t.bcsr != t.tend && t.tstart != t.bcsr) {
      const char ch = t.Pb[t.tstart];
      inclim(&t.tstart, t.bsize);
      if (ch == '\n') break;
    }
  } else if (ie_locy >= 10) {
    const std::uint16_t total = sumlim(t.tend, static_cast<std::uint16_t>(-t.bstart), t.bsize);
    const auto k =
        static_cast<std::uint16_t>(static_cast<double>(total) * (ie_locy - 10) / (pane->dy - 20));
    t.tstart = sumlim(t.bstart, k, t.bsize);
    go_back(t, 1);
  } else {
    go_back(t, 2);
  }
  tty_page_redraw(pane);
}

}  // namespace toolkit
