// FMDRV: detection, reset, voice programming and the per-voice fields.
#include "fm/fmdrv.h"

#include <cstring>

#include "pc/dos/ports.h"

namespace fm {

using pc::inportb;

FMRegsShadow FMRegs = {};
// Offset of each voice's modulator within an operator register block; its carrier sits 3 higher.
// Voice 4 has index 3 and offset 08h, so its level registers are 48h and 4Bh.
const unsigned char regBaseTable[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
sbInst defInst = {};

void reset_fmdrv() {
  FMRegs = {};
  defInst = {};
}

namespace {

constexpr std::uint16_t kStatusPort = 0x388;

// Chip registers.
constexpr unsigned char kTest = 0x01, kTimer1 = 0x02, kTimerCtrl = 0x04, kSpeech = 0x08;
// Except for BDh, which is one register for the whole chip, these take the voice index 0 to 8
// directly; the operator blocks below take an offset from regBaseTable.
constexpr unsigned char kFnumLow = 0xA0, kFnumHiKeyBlock = 0xB0, kRhythm = 0xBD, kFeedConn = 0xC0;
constexpr unsigned char kOpParams = 0x20, kOpScalOut = 0x40, kOpAttkDec = 0x60, kOpSustRel = 0x80,
                        kOpWaveSel = 0xE0;
constexpr unsigned char kCarrier = 3;  // carrier offset from the modulator's

// Register 01h: waveform selection enabled.
constexpr unsigned char kWaveSelEnable = 0x20;
// Register 04h values of the detection.
constexpr unsigned char kMaskBoth = 0x60, kResetFlags = 0x80, kStartTimer1 = 0x21;
// Status: interrupt request, timer 1, timer 2.
constexpr unsigned char kStatusFlags = 0xE0, kTimer1Expired = 0xC0;

constexpr unsigned char kKeyOn = 0x20;

// Callers count voices from 1, the arrays and registers from 0. Nothing checks the range, so
// theChannel must be 1 to 9.
unsigned char voice(unsigned char theChannel) {
  return static_cast<unsigned char>(theChannel - 1);
}

// The record editors' cell selection: modulator, carrier or both.
template <typename Edit>
void edit_cells(unsigned char cell, unsigned char& mod, unsigned char& car, Edit edit) {
  if (cell == 0 || cell == 2) mod = edit(mod);
  if (cell == 1 || cell == 2) car = edit(car);
}

// Replaces one field of a register byte. `set` must already be shifted and masked to the field, as
// it is simply ORed in: old 4Fh, keep C0h, set 10h gives 50h.
unsigned char bits(unsigned char old, unsigned char keep, unsigned char set) {
  return static_cast<unsigned char>((old & keep) | set);
}

}  // namespace

// The delay is made of port reads. The division comes first, so 90 gives 9 x 16 = 144 reads and
// anything below 10 gives none.
void Wait(int howLong) {
  for (int i = 0; i < (howLong / 10) * 16; ++i) inportb(kStatusPort);
}

// Looks for the chip by letting timer 1 run out and comparing the status before and after. Only
// success fills defInst, so call this before ResetFM, which loads defInst into all voices.
int DetectFM() {
  SetReg(kTest, 0x00);
  SetReg(kTimerCtrl, kMaskBoth);
  SetReg(kTimerCtrl, kResetFlags);
  const unsigned char stat1 = inportb(kStatusPort);
  // The timer counts up and overflows past FFh, so this start value leaves a single 80 microsecond
  // tick, which the wait has to outlast.
  SetReg(kTimer1, 0xFF);
  SetReg(kTimerCtrl, kStartTimer1);
  Wait(90);
  const unsigned char stat2 = inportb(kStatusPort);
  // Masks both timers and clears their flags again, so the test leaves no interrupt request
  // standing.
  SetReg(kTimerCtrl, kMaskBoth);
  SetReg(kTimerCtrl, kResetFlags);
  // Only the top three bits count: a second status of C6h passes as C0h. A port that reads FFh
  // throughout already fails on the first status.
  if ((stat1 & kStatusFlags) != 0x00 || (stat2 & kStatusFlags) != kTimer1Expired) return 0;

  defInst = {};
  std::strcpy(defInst.fileId, "SBI");
  std::strcpy(defInst.instName, "FM Default Voice");
  defInst.modParams = 0x01;
  defInst.carParams = 0x11;
  defInst.modScalOut = 0x4F;
  // Levels are attenuation, so 00h is the carrier at full volume.
  defInst.carScalOut = 0x00;
  defInst.modAttkDec = 0xF1;
  defInst.carAttkDec = 0xF2;
  defInst.modSustRel = 0x53;
  defInst.carSustRel = 0x74;
  return 1;
}

// Writes the shadow's cleared fields out to the chip, so that later single-field changes start
// from what the chip really holds.
void ResetFM() {
  FMRegs = {};
  FMRegs.test = 0x00;
  SetReg(kTest, FMRegs.test);
  // Deep tremolo and vibrato; bit 5 stays clear, which keeps rhythm mode off and all nine voices
  // melodic.
  FMRegs.rythmdep = 0xC0;
  SetReg(kRhythm, FMRegs.rythmdep);
  FMRegs.spchsel = 0x00;
  SetReg(kSpeech, FMRegs.spchsel);
  for (unsigned char v = 0; v < 9; ++v) {
    FMRegs.fnumhikb[v] = 0;
    SetReg(kFnumLow + v, FMRegs.fnumlow[v]);
    SetReg(kFnumHiKeyBlock + v, FMRegs.fnumhikb[v]);
    SetReg(kFeedConn + v, FMRegs.feedconn[v]);
  }
  for (unsigned char theChannel = 1; theChannel <= 9; ++theChannel)
    ProgramChange(theChannel, &defInst);
}

void CopyDefInst(sbInst& theInst) {
  std::memcpy(&theInst, &defInst, sizeof(sbInst));
}

// Sends the record's operator settings only. Feedback, connection, pitch and key state stay as
// they are, and later edits to the record are not heard until it is sent again.
void ProgramChange(unsigned char theChannel, sbInst* theInstTable) {
  // The OPL2 heeds the E0h waveform registers only while this bit is set, so it goes first.
  SetReg(kTest, kWaveSelEnable);
  const unsigned char b = regBaseTable[voice(theChannel)];
  SetReg(kOpParams + b, theInstTable->modParams);
  SetReg(kOpParams + kCarrier + b, theInstTable->carParams);
  SetReg(kOpScalOut + b, theInstTable->modScalOut);
  SetReg(kOpScalOut + kCarrier + b, theInstTable->carScalOut);
  SetReg(kOpAttkDec + b, theInstTable->modAttkDec);
  SetReg(kOpAttkDec + kCarrier + b, theInstTable->carAttkDec);
  SetReg(kOpSustRel + b, theInstTable->modSustRel);
  SetReg(kOpSustRel + kCarrier + b, theInstTable->carSustRel);
  SetReg(kOpWaveSel + b, theInstTable->modWaveSel);
  SetReg(kOpWaveSel + kCarrier + b, theInstTable->carWaveSel);
}

// Splits the 10-bit F-number over two registers: 577 is 241h, so 41h goes low and 2 high. Higher
// bits are dropped. Key on and block survive in the shared byte, so a sounding note changes pitch
// without a new attack.
void SetFreq(unsigned char theChannel, unsigned int theFNum) {
  const unsigned char v = voice(theChannel);
  FMRegs.fnumlow[v] = static_cast<unsigned char>(theFNum & 0xFF);
  FMRegs.fnumhikb[v] = bits(FMRegs.fnumhikb[v], 0xFC, (theFNum >> 8) & 3);
  SetReg(kFnumLow + v, FMRegs.fnumlow[v]);
  SetReg(kFnumHiKeyBlock + v, FMRegs.fnumhikb[v]);
}

// An octave above 7 is ignored rather than masked. Octave 2 becomes 08h in bits 2 to 4, beside the
// key bit and the F-number's high bits.
void SetOct(unsigned char theChannel, unsigned char theOctave) {
  if (theOctave >= 8) return;
  const unsigned char v = voice(theChannel);
  FMRegs.fnumhikb[v] = bits(FMRegs.fnumhikb[v], 0xE3, static_cast<unsigned char>(theOctave << 2));
  SetReg(kFnumHiKeyBlock + v, FMRegs.fnumhikb[v]);
}

// Unlike the octave, feedback is masked to three bits, so 9 acts as 1. The connection bit is kept.
void SetFeedBk(unsigned char theChannel, unsigned char theFeedBk) {
  const unsigned char v = voice(theChannel);
  FMRegs.feedconn[v] =
      bits(FMRegs.feedconn[v], 0xF1, static_cast<unsigned char>((theFeedBk & 7) << 1));
  SetReg(kFeedConn + v, FMRegs.feedconn[v]);
}

void SetConn(unsigned char theChannel, unsigned char theConn) {
  const unsigned char v = voice(theChannel);
  FMRegs.feedconn[v] = bits(FMRegs.feedconn[v], 0xFE, theConn & 1);
  SetReg(kFeedConn + v, FMRegs.feedconn[v]);
}

// The key bit shares its byte with the block and high F-number bits, so set the pitch first. The
// chip starts an attack when the bit rises; a repeated call without KeyOff does not strike the
// note again.
void KeyOn(unsigned char theChannel) {
  const unsigned char v = voice(theChannel);
  FMRegs.fnumhikb[v] |= kKeyOn;
  SetReg(kFnumHiKeyBlock + v, FMRegs.fnumhikb[v]);
}

void KeyOff(unsigned char theChannel) {
  const unsigned char v = voice(theChannel);
  // Only the key bit leaves the shadow: 2Ah becomes 0Ah, and the next KeyOn sends 2Ah again.
  FMRegs.fnumhikb[v] &= static_cast<unsigned char>(~kKeyOn);
  // The chip gets 00h: block and high F-number bits come back with KeyOn.
  SetReg(kFnumHiKeyBlock + v, 0x00);
}

// 0 is loudest and 63 quietest. The mask makes 64 wrap round to 0, full volume.
void SetLevel(sbInst* theInst, unsigned char cell, unsigned char theLevel) {
  edit_cells(cell, theInst->modScalOut, theInst->carScalOut,
             [&](unsigned char b) { return bits(b, 0xC0, theLevel & 0x3F); });
}

void SetOutputScaling(sbInst* theInst, unsigned char cell, unsigned char theScale) {
  edit_cells(cell, theInst->modScalOut, theInst->carScalOut, [&](unsigned char b) {
    return bits(b, 0x3F, static_cast<unsigned char>((theScale & 3) << 6));
  });
}

void SelectWave(sbInst* theInst, unsigned char cell, unsigned char theWave) {
  edit_cells(cell, theInst->modWaveSel, theInst->carWaveSel,
             [&](unsigned char b) { return bits(b, 0xFC, theWave & 3); });
}

// With this bit set the note holds at its sustain level until KeyOff; without it the release
// begins at once.
void SustainOn(sbInst* theInst, unsigned char cell) {
  edit_cells(cell, theInst->modParams, theInst->carParams,
             [](unsigned char b) { return bits(b, 0xFF, 0x20); });
}

void SustainOff(sbInst* theInst, unsigned char cell) {
  edit_cells(cell, theInst->modParams, theInst->carParams,
             [](unsigned char b) { return bits(b, 0xDF, 0x00); });
}

void ScalingOn(sbInst* theInst, unsigned char cell) {
  edit_cells(cell, theInst->modParams, theInst->carParams,
             [](unsigned char b) { return bits(b, 0xFF, 0x10); });
}

void ScalingOff(sbInst* theInst, unsigned char cell) {
  edit_cells(cell, theInst->modParams, theInst->carParams,
             [](unsigned char b) { return bits(b, 0xEF, 0x00); });
}

void SetMultiple(sbInst* theInst, unsigned char cell, unsigned char theMultiple) {
  edit_cells(cell, theInst->modParams, theInst->carParams,
             [&](unsigned char b) { return bits(b, 0xF0, theMultiple & 0x0F); });
}

// Attack is the high nibble and decay the low one: rate 5 turns F2h into 52h.
void SetAttack(sbInst* theInst, unsigned char cell, unsigned char theRate) {
  edit_cells(cell, theInst->modAttkDec, theInst->carAttkDec, [&](unsigned char b) {
    return bits(b, 0x0F, static_cast<unsigned char>((theRate & 0x0F) << 4));
  });
}

void SetDecay(sbInst* theInst, unsigned char cell, unsigned char theRate) {
  edit_cells(cell, theInst->modAttkDec, theInst->carAttkDec,
             [&](unsigned char b) { return bits(b, 0xF0, theRate & 0x0F); });
}

// The sustain level is attenuation too: 0 is loudest, 15 quietest.
void SetSustain(sbInst* theInst, unsigned char cell, unsigned char theLevel) {
  edit_cells(cell, theInst->modSustRel, theInst->carSustRel, [&](unsigned char b) {
    return bits(b, 0x0F, static_cast<unsigned char>((theLevel & 0x0F) << 4));
  });
}

void SetRelease(sbInst* theInst, unsigned char cell, unsigned char theRate) {
  edit_cells(cell, theInst->modSustRel, theInst->carSustRel,
             [&](unsigned char b) { return bits(b, 0xF0, theRate & 0x0F); });
}

}  // namespace fm
