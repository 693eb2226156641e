#include "app/display.h"

#include <cstdio>
#include <cstring>

#include "pc/display/graphics.h"

namespace app {

int meer = 0;
int twd = 0;
char buffer[10];

void reset_display() {
  meer = 0;
  twd = 0;
  std::memset(buffer, 0, sizeof buffer);
}

void drawA(int x, int y, int z) {
  pc::line(x, y, x, y + 12 * z);
}
void drawB(int x, int y, int z) {
  pc::line(x, y + 12 * z, x, y + 24 * z);
}
void drawC(int x, int y, int z) {
  pc::line(x + z, y + 24 * z, x + 14 * z, y + 24 * z);
}
void drawD(int x, int y, int z) {
  pc::line(x + 14 * z, y + 24 * z, x + 14 * z, y + 12 * z);
}
void drawE(int x, int y, int z) {
  pc::line(x + 14 * z, y + 12 * z, x + 14 * z, y);
}
void drawF(int x, int y, int z) {
  pc::line(x + z, y, x + 14 * z, y);
}
void drawG(int x, int y, int z) {
  pc::line(x + z, y + 12 * z, x + 14 * z, y + 12 * z);
}
void drawP(int x, int y, int z) {
  pc::line(x, y + 24 * z, x + 2 * z, y + 24 * z);
}

namespace {

using Segment = void (*)(int, int, int);

struct Pattern {
  const char* lit;
  const char* dark;
};

Segment segment(char letter) {
  static const Segment kSegments[] = {drawA, drawB, drawC, drawD, drawE, drawF, drawG};
  return letter == 'P' ? drawP : kSegments[letter - 'A'];
}

// The segments of a character, by the letter of their drawing routine;
// lit ones are drawn first, so a shared end pixel ends dark.
const Pattern* pattern(char c) {
  static const Pattern kDigits[] = {
      {"ABCDEF", "G"}, {"DE", "ABCFG"}, {"BCEFG", "AD"}, {"CDEFG", "AB"}, {"ADEG", "BCF"},
      {"ACDFG", "BE"}, {"ABCDFG", "E"}, {"DEF", "ABCG"}, {"ABCDEFG", ""}, {"ACDEFG", "B"},
  };
  static const Pattern kPoint = {"P", ""};
  if (c >= '0' && c <= '9') return &kDigits[c - '0'];
  if (c == '.') return &kPoint;
  return nullptr;
}

void draw_character(char c, int x, int y, int size, int kleur, int sha) {
  const Pattern* p = pattern(c);
  if (p == nullptr) return;
  pc::setcolor(kleur);
  for (const char* s = p->lit; *s; ++s) segment (*s)(x, y, size);
  pc::setcolor(sha);
  for (const char* s = p->dark; *s; ++s) segment (*s)(x, y, size);
}

}  // namespace

void drawdisplay(int pY, float frein, int kleur, int size) {
  pc::setlinestyle(pc::SOLID_LINE, 0, pc::NORM_WIDTH);
  pc::setcolor(kleur);
  const int sha = 0;
  // A value past the display's nine characters shows its first nine.
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(frein));
  const int aantal = static_cast<int>(std::strlen(buffer));
  if (aantal != meer && twd != 1) pc::clearviewport();
  meer = aantal;
  int X = 10, Y = pY * size;
  for (int pass = 0; pass <= size; ++pass) {
    ++X;
    ++Y;
    int moved = 0;
    for (int i = 0; i <= aantal; ++i) {
      draw_character(buffer[i], X, Y, size, kleur, sha);
      const int step = buffer[i] == '.' ? 5 * size : 30 * size;
      X += step;
      moved += step;
    }
    // Back to this pass's start: 30 x size x aantal + 5 x size for a text
    // with its one decimal point.
    X -= moved;
  }
}

void drawdis(float fr1, float fr2, int kleur1, int kleur2, int siz) {
  drawdisplay(10, fr1, kleur1, siz);
  if (kleur2 != 0) {
    twd = 1;
    drawdisplay(60, fr2, kleur2, siz);
    twd = 0;
  }
}

}  // namespace app
