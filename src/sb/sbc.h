// The Sound Blaster's sampling side at 220h: the DSP's command and data
// bytes, reset and detection, the time constant, the speaker, and
// single-cycle 8-bit DMA on channel 1 into or out of a buffer that starts on
// a 64 KiB page.
#pragma once

namespace sb {

extern unsigned char* data;             // the block allocated for the DMA buffer
extern unsigned char* aligned;          // the buffer's start, on a 64 KiB page
extern unsigned char aligned_physical;  // that page: bits 16-19 of its address
// Every global above back to the value its definition gives: no buffer.
void reset_sbc();

// The status waits give up after this many reads (65 ms of bus time; the
// DSP answers a command in tens of microseconds) and go on regardless, so a
// card that stopped answering never hangs the program.
inline constexpr long kStatusWaitLimit = 65536;

void dspwrite(unsigned char c);
unsigned char dspread();
void sbinit();
void sbmalloc();
void sbsettc(unsigned char tc);
void sbhaltdma();
void spkon();
void spkoff();
void sbrec(unsigned int len);
void sbplay(unsigned int len);
unsigned int dmacount();
unsigned int dmastatus();

}  // namespace sb
