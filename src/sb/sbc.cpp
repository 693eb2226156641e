#include "sb/sbc.h"

#include "pc/ports.h"

namespace sb {

using pc::inportb;
using pc::outportb;

unsigned char* data = nullptr;
unsigned char* aligned = nullptr;
unsigned char aligned_physical = 0;

namespace {

constexpr unsigned kReadData = 0x22A, kWrite = 0x22C, kReadStatus = 0x22E;

}  // namespace

void dspwrite(unsigned char c) {
  for (long i = 0; i < kStatusWaitLimit && (inportb(kWrite) & 0x80); ++i) {
  }
  outportb(kWrite, c);
}

unsigned char dspread() {
  for (long i = 0; i < kStatusWaitLimit && !(inportb(kReadStatus) & 0x80); ++i) {
  }
  return static_cast<unsigned char>(inportb(kReadData));
}

}  // namespace sb
