// FMREG: one register write, index then value, each followed by the status
// reads the chip needs to take it.
#include "fm/fmdrv.h"
#include "pc/dos/ports.h"

namespace fm {

using pc::inportb;
using pc::outportb;

namespace {

constexpr std::uint16_t kIndexPort = 0x388, kDataPort = 0x389;
constexpr int kIndexDelayReads = 7, kDataDelayReads = 35;

}  // namespace

void SetReg(unsigned char index, unsigned char value) {
  outportb(kIndexPort, index);
  for (int i = 0; i < kIndexDelayReads; ++i) inportb(kIndexPort);
  outportb(kDataPort, value);
  for (int i = 0; i < kDataDelayReads; ++i) inportb(kDataPort);
}

}  // namespace fm
