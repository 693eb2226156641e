#include "sb/sbc.h"

#include <cstdint>
#include <cstdio>

#include "pc/bus/physical_memory.h"
#include "pc/dos/alloc.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"

namespace sb {

using pc::inportb;
using pc::outportb;

unsigned char* data = nullptr;
unsigned char* aligned = nullptr;
unsigned char aligned_physical = 0;

void reset_sbc() {
  data = nullptr;
  aligned = nullptr;
  aligned_physical = 0;
}

namespace {

constexpr unsigned kReset = 0x226, kReadData = 0x22A, kWrite = 0x22C, kReadStatus = 0x22E;
constexpr unsigned kDmaAddress = 0x02, kDmaCount = 0x03, kDmaStatus = 0x08, kDmaMask = 0x0A,
                   kDmaMode = 0x0B, kDmaFlipFlop = 0x0C, kDmaPage = 0x83;

constexpr unsigned char kMaskChannel = 0x05, kUnmaskChannel = 0x01;
constexpr unsigned char kModeRecord = 0x45, kModePlay = 0x49;
constexpr unsigned char kTerminalCount = 0x02;

constexpr unsigned char kDmaOutput = 0x14, kDmaInput = 0x24, kTimeConstant = 0x40, kHaltDma = 0xD0,
                        kSpeakerOn = 0xD1, kSpeakerOff = 0xD3;
constexpr unsigned char kResetReply = 0xAA;
constexpr int kResetTries = 100;

constexpr unsigned long kBufferBytes = 1000;
// The next 64 KiB boundary lies at most FFFFh bytes past the block's start,
// so a block this large always holds the whole buffer after it.
constexpr unsigned long kBlockBytes = 0xFFFF + kBufferBytes;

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

void sbinit() {
  inportb(kReadStatus);
  outportb(kReset, 1);
  // The reads are the pause the reset pulse needs.
  for (int i = 0; i < 4; ++i) inportb(kReset);
  outportb(kReset, 0);
  for (int i = 0; i < kResetTries; ++i) {
    if ((inportb(kReadStatus) & 0x80) && inportb(kReadData) == kResetReply) return;
  }
  std::printf("Sound Blaster not found at 0220h\n");
  pc::exit(1);
}

void sbmalloc() {
  data = static_cast<unsigned char*>(pc::farmalloc(kBlockBytes));
  if (!data) {
    std::printf("Memory Allocation Error\n");
    pc::exit(1);
  }
  // The far heap reaches past 1 MiB here, so the page keeps every bit the
  // page register holds, not only bits 16-19.
  const std::uint32_t page = (pc::physical_address(data) + 0xFFFF) >> 16;
  aligned_physical = static_cast<unsigned char>(page);
  aligned = static_cast<unsigned char*>(pc::physical_pointer(page << 16));
}

void sbsettc(unsigned char tc) {
  inportb(kReadStatus);
  dspwrite(kTimeConstant);
  dspwrite(tc);
}

void sbhaltdma() {
  dspwrite(kHaltDma);
}

void spkon() {
  dspwrite(kSpeakerOn);
}

void spkoff() {
  dspwrite(kSpeakerOff);
}

namespace {

// Programs channel 1 for `len` bytes at offset 0 of the buffer's page and
// starts the DSP on the same length.
void sbdma(unsigned int len, unsigned char mode, unsigned char command) {
  len = len - 1;
  outportb(kDmaMask, kMaskChannel);
  outportb(kDmaFlipFlop, 0);
  outportb(kDmaMode, mode);
  outportb(kDmaAddress, 0);
  outportb(kDmaAddress, 0);
  outportb(kDmaPage, aligned_physical);
  outportb(kDmaCount, len & 0xFF);
  outportb(kDmaCount, (len >> 8) & 0xFF);
  outportb(kDmaMask, kUnmaskChannel);
  dspwrite(command);
  dspwrite(len & 0xFF);
  dspwrite((len >> 8) & 0xFF);
}

}  // namespace

void sbrec(unsigned int len) {
  sbdma(len, kModeRecord, kDmaInput);
}

void sbplay(unsigned int len) {
  sbdma(len, kModePlay, kDmaOutput);
}

unsigned int dmacount() {
  const unsigned int low = inportb(kDmaCount);
  const unsigned int x = low | inportb(kDmaCount) << 8;
  // The count has run past its last byte: the transfer is complete and the
  // DSP is waiting for its interrupt to be acknowledged.
  if (x == 0xFFFF) inportb(kReadStatus);
  return x;
}

unsigned int dmastatus() {
  return inportb(kDmaStatus) & kTerminalCount;
}

}  // namespace sb
