// FMDRV: the driver of the OPL2 FM synthesizer at 388h/389h. Register writes
// with the chip's delays, detection by timer 1, reset, voice programming from
// an SBI instrument record, and a shadow of the per-voice registers so one
// field can change without reading the chip. Voices are numbered 1 to 9.
#pragma once

#include <cstdint>

namespace fm {

// The SBI instrument record, 39 bytes, byte-packed.
#pragma pack(push, 1)
struct sbInst {
  char fileId[4];
  char instName[19];
  unsigned char modParams, carParams;    // 20h: tremolo, vibrato, sustain, KSR, multiple
  unsigned char modScalOut, carScalOut;  // 40h: key scaling of level, total level
  unsigned char modAttkDec, carAttkDec;  // 60h: attack rate, decay rate
  unsigned char modSustRel, carSustRel;  // 80h: sustain level, release rate
  unsigned char modWaveSel, carWaveSel;  // E0h: waveform
  unsigned char feedBkConn;              // C0h layout; never written by the driver
  unsigned char unused[5];
};
#pragma pack(pop)
static_assert(sizeof(sbInst) == 39, "an SBI record is 39 bytes");

// The shadow of the registers the driver changes field by field, 33 bytes.
struct FMRegsShadow {
  unsigned char test;         // 01h
  unsigned char timer1;       // 02h
  unsigned char timer2;       // 03h
  unsigned char tmrctrl;      // 04h
  unsigned char spchsel;      // 08h
  unsigned char fnumlow[9];   // A0h+v: F-number bits 7-0
  unsigned char fnumhikb[9];  // B0h+v: key on, block, F-number bits 9-8
  unsigned char rythmdep;     // BDh
  unsigned char feedconn[9];  // C0h+v: feedback, connection
};
static_assert(sizeof(FMRegsShadow) == 33, "the shadow is 33 bytes");

extern FMRegsShadow FMRegs;
extern const unsigned char regBaseTable[9];
extern sbInst defInst;
// The shadow and the default instrument back to all zero, as their
// definitions give.
void reset_fmdrv();

// FMREG
void SetReg(unsigned char index, unsigned char value);

void Wait(int howLong);
int DetectFM();
void ResetFM();
void CopyDefInst(sbInst& theInst);
void ProgramChange(unsigned char theChannel, sbInst* theInstTable);
void SetFreq(unsigned char theChannel, unsigned int theFNum);
void SetOct(unsigned char theChannel, unsigned char theOctave);
void SetFeedBk(unsigned char theChannel, unsigned char theFeedBk);
void SetConn(unsigned char theChannel, unsigned char theConn);
void KeyOn(unsigned char theChannel);
void KeyOff(unsigned char theChannel);

// Record editors: `cell` 0 the modulator, 1 the carrier, 2 both; any other
// value changes nothing. They act on the record only.
void SetLevel(sbInst* theInst, unsigned char cell, unsigned char theLevel);
void SetOutputScaling(sbInst* theInst, unsigned char cell, unsigned char theScale);
void SelectWave(sbInst* theInst, unsigned char cell, unsigned char theWave);
void SustainOn(sbInst* theInst, unsigned char cell);
void SustainOff(sbInst* theInst, unsigned char cell);
void ScalingOn(sbInst* theInst, unsigned char cell);
void ScalingOff(sbInst* theInst, unsigned char cell);
void SetMultiple(sbInst* theInst, unsigned char cell, unsigned char theMultiple);
void SetAttack(sbInst* theInst, unsigned char cell, unsigned char theRate);
void SetDecay(sbInst* theInst, unsigned char cell, unsigned char theRate);
void SetSustain(sbInst* theInst, unsigned char cell, unsigned char theLevel);
void SetRelease(sbInst* theInst, unsigned char cell, unsigned char theRate);

}  // namespace fm
