// The DSP at 220h and DMA channel 1 through their ports, driven as the
// digitizer driver drives them: reset and detection, direct input and its
// timing, the loopback's level, DMA recording into registered memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/script.h"
#include "fake_line_out.h"
#include "pc/digitizer/loopback_input.h"
#include "pc/dos/ports.h"
#include "pc/machine/machine.h"

namespace {

using pc::inportb;
using pc::outportb;

// Bit 7 of 22Ch is set while the DSP is busy, so the loop holds back each byte until it can be
// taken. Commands and their parameters both go this way.
void dspwrite(std::uint8_t c) {
  while (inportb(0x22C) & 0x80) {
  }
  outportb(0x22C, c);
}

// Bit 7 of 22Eh tells that a reply waits at 22Ah. With no reply due, the loop ends only when a
// port read throws.
std::uint8_t dspread() {
  while (!(inportb(0x22E) & 0x80)) {
  }
  return inportb(0x22A);
}

std::uint8_t direct_sample() {
  dspwrite(0x20);
  return dspread();
}

// The driver's reset and detection: true when AAh came within 100 tries.
bool sbinit(int* tries_taken = nullptr) {
  inportb(0x22E);
  outportb(0x226, 1);
  // These reads only pass device time, about 1 us each, so that the reset line stays high long
  // enough. Without them the pulse goes unseen, as AResetPulseTooShortIsNotSeen shows.
  for (int i = 0; i < 4; ++i) inportb(0x226);
  outportb(0x226, 0);
  for (int i = 1; i <= 100; ++i) {
    if ((inportb(0x22E) & 0x80) && inportb(0x22A) == 0xAA) {
      if (tries_taken) *tries_taken = i;
      return true;
    }
  }
  return false;
}

// The rate follows as 1 000 000 / (256 - tc): 156 gives 10 kHz, 206 gives 20 kHz.
void sbsettc(std::uint8_t tc) {
  inportb(0x22E);
  dspwrite(0x40);
  dspwrite(tc);
}

// Single-cycle DMA recording of `len` bytes into DMA page `page`, offset 0.
void sbrec(unsigned len, std::uint8_t page) {
  // The DMA controller and the DSP both take the length less one: 1000 bytes go out as 999, 3E7h,
  // so E7h and then 03h.
  len = len - 1;
  // Channel 1 stays masked while its registers change; the write of 01h below opens it again
  // before the DSP starts asking for bytes.
  outportb(0x0A, 0x05);
  // Resets the controller's byte flip-flop, so that the next address or count byte is taken as the
  // low one.
  outportb(0x0C, 0);
  // 45h is single mode, address counting up, no auto-initialize, device to memory, channel 1.
  outportb(0x0B, 0x45);
  outportb(0x02, 0);
  outportb(0x02, 0);
  outportb(0x83, page);
  outportb(0x03, len & 0xFF);
  outportb(0x03, len >> 8);
  outportb(0x0A, 0x01);
  dspwrite(0x24);
  dspwrite(len & 0xFF);
  dspwrite(len >> 8);
}

// Reads the count low byte first, which needs the flip-flop at its low position; sbrec leaves it
// there after its two pairs of writes. FFFFh means the transfer is over, and the read of 22Eh then
// acknowledges the DSP's interrupt.
unsigned dmacount() {
  // A statement of its own, because C++ does not fix the order in which the operands of | are
  // evaluated.
  const unsigned low = inportb(0x03);
  const unsigned x = low | inportb(0x03) << 8;
  if (x == 0xFFFF) inportb(0x22E);
  return x;
}

class SoundBlasterTest : public ::testing::Test {
 protected:
  pc::Machine m;
  // Makes m the machine that the free functions inportb and outportb reach. It comes after m, so
  // it is destroyed first.
  pc::CurrentMachine cm{m};
};

TEST_F(SoundBlasterTest, ResetAnswersAAhWithinTheDriversTries) {
  int tries = 0;
  ASSERT_TRUE(sbinit(&tries));
  EXPECT_GT(tries, 1) << "the reply takes its time";
  EXPECT_LT(tries, 100);
  EXPECT_FALSE(inportb(0x22E) & 0x80) << "the reply was taken";
}

TEST_F(SoundBlasterTest, AResetPulseTooShortIsNotSeen) {
  outportb(0x226, 1);
  outportb(0x226, 0);  // 1 us later
  // Twice the number of tries sbinit allows, so a reply that was merely late would show as well.
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(inportb(0x22E) & 0x80);
}

TEST_F(SoundBlasterTest, ResetStopsARunningTransferAndTheSpeaker) {
  dspwrite(0xD1);
  EXPECT_TRUE(m.dsp().speaker_on());
  dspwrite(0x40);
  dspwrite(156);
  dspwrite(0x24);
  // FFh, 00h asks for 256 bytes, 25.6 ms at 10 kHz, so the transfer is still under way when the
  // reset comes.
  dspwrite(0xFF);
  dspwrite(0x00);
  EXPECT_TRUE(m.dsp().transfer_running());
  ASSERT_TRUE(sbinit());
  EXPECT_FALSE(m.dsp().transfer_running());
  EXPECT_FALSE(m.dsp().speaker_on());
}

TEST_F(SoundBlasterTest, DirectInputReplyIsReady40usAfterTheCommand) {
  outportb(0x22C, 0x20);
  const pc::Nanos commanded = m.clock().now();
  int polls = 0;
  while (!(inportb(0x22E) & 0x80)) ++polls;
  EXPECT_EQ(m.clock().now() - commanded, 40 * pc::kMicrosecond);
  // Each status read takes 1 us: 39 reads find nothing and the 40th, at 40 us, sees the reply.
  EXPECT_EQ(polls, 39);
  EXPECT_EQ(inportb(0x22A), 0x80) << "silence at the input reads the zero level";
}

TEST_F(SoundBlasterTest, DirectSamplingRunsNear22kHz) {
  const pc::Nanos t0 = m.clock().now();
  const int samples = 1000;
  for (int i = 0; i < samples; ++i) direct_sample();
  // A sample costs at least 43 us: a busy check, the command, 40 us of waiting and the data read.
  // That puts the ceiling at about 23 256 Hz, just under the upper bound.
  const double rate_hz = samples * double(pc::kSecond) / double(m.clock().now() - t0);
  EXPECT_GT(rate_hz, 21000);
  EXPECT_LT(rate_hz, 23500);
}

TEST_F(SoundBlasterTest, VersionAndSpeakerStatusReplies) {
  dspwrite(0xE1);
  // One command queues two reply bytes, the major version and then the minor.
  EXPECT_EQ(dspread(), 2);
  EXPECT_EQ(dspread(), 1);
  dspwrite(0xD8);
  EXPECT_EQ(dspread(), 0x00);
  dspwrite(0xD1);
  dspwrite(0xD8);
  EXPECT_EQ(dspread(), 0xFF);
  dspwrite(0xD3);
  EXPECT_FALSE(m.dsp().speaker_on());
}

TEST_F(SoundBlasterTest, StartUpToneThroughAFlatLoopbackPeaksNear228) {
  ASSERT_NE(m.loopback(), nullptr);
  m.audio().line_out().remove_sink(*m.loopback());  // the fake tone in place of the chip
  testing_support::FakeLineOut tone(*m.loopback(), 440, 8170);
  m.loopback()->set_line_out([&](pc::Nanos t) { tone.render_to(t); });
  int level = 0, low = 255;
  // 500 samples last over 21 ms, more than nine periods of 440 Hz, so both peaks are met. The tone
  // swings about 100 codes around 128, hence 228 and 28.
  for (int i = 0; i < 500; ++i) {
    const int s = direct_sample();
    level = std::max(level, s);
    low = std::min(low, s);
  }
  EXPECT_GE(level, 226);
  EXPECT_LE(level, 229);
  EXPECT_GE(low, 27);
  EXPECT_LE(low, 30);
}

TEST_F(SoundBlasterTest, AnUnwiredLoopbackHearsSilenceThroughTheChain) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(direct_sample(), 0x80);
}

TEST(SoundBlasterLoopbackTest, TheChainShapesWhatTheConverterReads) {
  struct Case {
    const char* dut;
    double hz;
    int low, high;  // expected level (largest sample)
  };
  // The bounds are converter codes around the zero level 128. Full swing is 100, so flat peaks
  // near 228, and -6 dB halves that to 50, near 178.
  const Case cases[] = {
      {"flat", 1000, 226, 229},
      {"gain:-6", 1000, 176, 179},          // 100 LSB -> 50
      {"lowpass:1000", 1000, 196, 200},     // -3 dB: 71
      {"highpass:1000", 100, 128, 130},     // deep in the stop band
      {"bandpass:1000:1", 1000, 226, 229},  // 0 dB at the centre
      {"notch:1000:2", 1000, 127, 129},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.dut = c.dut;
    // The device under test is part of the configuration, so each case gets a machine of its own,
    // with fresh filter state.
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    m.audio().line_out().remove_sink(*m.loopback());  // the fake tone in place of the chip
    testing_support::FakeLineOut tone(*m.loopback(), c.hz, 8170);
    m.loopback()->set_line_out([&](pc::Nanos t) { tone.render_to(t); });
    m.delay(300);  // the filters settle
    int level = 0;
    // 1000 samples take about 43 ms, which is four periods even of the 100 Hz tone.
    for (int i = 0; i < 1000; ++i) level = std::max<int>(level, direct_sample());
    EXPECT_GE(level, c.low) << c.dut;
    EXPECT_LE(level, c.high) << c.dut;
  }
}

// Silence handed over as such reaches the converter, through the device
// under test, exactly as the same silence in samples would.
TEST(SoundBlasterLoopbackTest, SilenceIsConvertedAsZeroSamplesWouldBe) {
  // Parsed anew for each input, so that neither shares filter state with the other. The comparison
  // also needs the noise stage to give the same sequence in both.
  auto chain = [] {
    std::string error;
    return *pc::DutChain::parse("lowpass:200:4,noise:5", error);
  };
  pc::LoopbackInput told(chain()), fed(chain());
  // Nothing to render on demand: all the sound here is handed over through consume and silence.
  told.set_line_out([](pc::Nanos) {});
  fed.set_line_out([](pc::Nanos) {});
  const std::vector<std::int16_t> loud(2000, 8000), zeros(3000, 0);
  for (pc::LoopbackInput* in : {&told, &fed}) in->consume(0, loud.data(), loud.size());
  told.silence(2000, 3000);
  fed.consume(2000, zeros.data(), zeros.size());
  auto expect_same = [&](int from, int to, int step) {
    for (int i = from; i < to; i += step) {
      const pc::Nanos t = static_cast<pc::Nanos>(i) * pc::kSecond / pc::kLineOutRate;
      ASSERT_EQ(told.sample(t), fed.sample(t)) << "sample " << i;
    }
  };
  // Starts ten samples before the loud part ends, so the filter's decay into the silence is
  // compared too.
  expect_same(1990, 5000, 7);
  const std::vector<std::int16_t> after(100, -8000);
  for (pc::LoopbackInput* in : {&told, &fed}) in->consume(5000, after.data(), after.size());
  // Sound after the silence shows whether both chains came out of it in the same state, here
  // sample by sample.
  expect_same(4990, 5100, 1);
}

TEST_F(SoundBlasterTest, AStatusWaitThatNothingEndsIdlesAndServes) {
  // The script's quit surfaces as ProgramExit from a port read inside dspread's loop, the only way
  // out of it.
  std::istringstream script("wait 200\nquit\n");
  m.set_script(std::make_unique<base::Script>(base::Script::parse(script)));
  // A read of the data buffer with no command sent: it never fills, yet the
  // machine keeps serving, so the script's end still stops the program.
  EXPECT_THROW(dspread(), pc::ProgramExit);
  EXPECT_GE(m.clock().now(), 200 * pc::kMillisecond);
}

// The buffer as the driver obtains it: a far heap block holding a 64 KiB page
// boundary with 1000 bytes after it.
class DmaRecordingTest : public SoundBlasterTest {
 protected:
  void SetUp() override {
    // Rounding up to a page boundary skips at most FFFFh bytes, so at least 1002 remain: 1000 for
    // the transfer and one as a guard.
    block_ = m.heap().allocate(0x10000 + 1001);
    ASSERT_NE(block_, nullptr);
    const std::uint32_t start = pc::physical_address(block_);
    ASSERT_NE(start, pc::kNoPhysicalAddress) << "the far heap has physical addresses";
    // Rounds up to the next 64 KiB page: a block at 12345h gives page 2, and one already on a
    // boundary keeps its own page.
    page_ = static_cast<std::uint8_t>((start + 0xFFFF) >> 16);
    buffer_ = static_cast<std::uint8_t*>(pc::physical_pointer(std::uint32_t(page_) << 16));
    ASSERT_NE(buffer_, nullptr);
    // The fill marks bytes that no transfer has touched; the one at offset 1000 shows an overrun.
    std::fill(buffer_, buffer_ + 1001, 0x5A);
    tone_.emplace(*m.loopback(), 1000, 8170);
    m.audio().line_out().remove_sink(*m.loopback());  // the fake tone in place of the chip
    m.loopback()->set_line_out([this](pc::Nanos t) { tone_->render_to(t); });
  }
  // The block goes back to the heap of m, which still exists here, since the fixture's members are
  // destroyed after TearDown.
  void TearDown() override { m.heap().release(block_); }

  void* block_ = nullptr;
  std::uint8_t page_ = 0;
  std::uint8_t* buffer_ = nullptr;
  std::optional<testing_support::FakeLineOut> tone_;
};

TEST_F(DmaRecordingTest, CountReadsBackThroughTheFlipFlop) {
  outportb(0x0C, 0);
  outportb(0x03, 0xE7);
  outportb(0x03, 0x03);
  outportb(0x0C, 0);
  EXPECT_EQ(inportb(0x03), 0xE7);
  EXPECT_EQ(inportb(0x03), 0x03);
  EXPECT_EQ(m.dma().current_count(), 999);
}

TEST_F(DmaRecordingTest, RecordingFillsMemoryAtTheTimeConstantsRate) {
  sbsettc(156);  // 1 000 000 / (256 - 156) = 10 kHz
  sbrec(1000, page_);
  const pc::Nanos started = m.clock().now();
  EXPECT_EQ(m.dma().current_count(), 999);

  m.delay(50);  // half way: about 500 samples in
  const unsigned half = dmacount();
  // The count runs down from 999, one for each byte moved, and 50 ms at 10 kHz move 500.
  EXPECT_NEAR(static_cast<double>(half), 999 - 500, 2);
  EXPECT_EQ(inportb(0x08) & 0x02, 0) << "not at terminal count yet";

  m.delay(60);
  // Checked ahead of dmacount, which clears the interrupt once it reads FFFFh.
  EXPECT_TRUE(m.dsp().irq_pending());
  EXPECT_EQ(dmacount(), 0xFFFFu) << "the count has run past its last byte";
  EXPECT_FALSE(m.dsp().irq_pending()) << "dmacount acknowledged the DSP";
  EXPECT_EQ(inportb(0x08) & 0x02, 0x02);
  EXPECT_EQ(inportb(0x08) & 0x02, 0) << "reading the status clears the bit";

  // Sample k was taken at started + (k + 1) * 100 us; the buffer starts at
  // offset 0 of the page and ends after 1000 bytes.
  const std::uint8_t* buffer = buffer_;
  int mismatches = 0;
  for (int k = 0; k < 1000; ++k) {
    const pc::Nanos t = started + (k + 1) * 100 * pc::kMicrosecond;
    // Works out the expected code from the tone itself at the instant of each sample, so a shift
    // in timing shows as mismatches.
    const double lsb = tone_->value(pc::sample_index_at(t)) * pc::LoopbackInput::kLsbPerUnit;
    if (buffer[k] != pc::adc_code(lsb)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  const int level = *std::max_element(buffer, buffer + 1000);
  EXPECT_GE(level, 224) << "10 samples a period of the 1 kHz tone miss its peak a little";
  EXPECT_LE(level, 228);
  EXPECT_EQ(buffer_[1000], 0x5A) << "nothing past the transfer";
  EXPECT_EQ(m.dma().refused_bytes(), 0u);
}

TEST_F(DmaRecordingTest, HaltStopsTheTransferEarly) {
  sbsettc(156);
  sbrec(1000, page_);
  m.delay(10);
  dspwrite(0xD0);
  const unsigned stopped = dmacount();
  // Far longer than the 90 ms or so the remaining bytes need, so an unchanged count proves the
  // halt.
  m.delay(200);
  EXPECT_EQ(dmacount(), stopped);
  EXPECT_NE(stopped, 0xFFFFu);
  dspwrite(0xD4);  // continue
  m.delay(200);
  EXPECT_EQ(dmacount(), 0xFFFFu);
}

TEST_F(SoundBlasterTest, ATransferOutsideRegisteredMemoryWritesNothing) {
  // 500 bytes at the start of page F2h are registered; page F0h has nothing.
  std::vector<std::uint8_t> small(500, 0x5A);
  auto registration = m.memory().map(0xF20000, small.data(), small.size());
  struct Case {
    std::uint8_t page;
    const char* what;
  };
  const Case cases[] = {
      {0xF0, "no memory at that page"},
      {0xF2, "the block starts in registered memory but runs out of it"},
  };
  for (const Case& c : cases) {
    // The counter runs on across the cases, so each one looks at its own increase.
    const std::uint64_t refused_before = m.dma().refused_bytes();
    sbsettc(156);
    sbrec(1000, c.page);
    m.delay(150);
    EXPECT_EQ(dmacount(), 0xFFFFu) << c.what;
    // All 1000 bytes are refused even at page F2h, where the first 500 would have fitted: a block
    // is written whole or not at all.
    EXPECT_EQ(m.dma().refused_bytes() - refused_before, 1000u) << c.what;
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::uint8_t b) { return b == 0x5A; }))
        << c.what;
  }
}

TEST_F(DmaRecordingTest, AMaskedChannelStallsTheDsp) {
  sbsettc(156);
  sbrec(100, page_);
  outportb(0x0A, 0x05);  // mask channel 1 again
  m.delay(100);
  // At 10 kHz the first byte is due after 100 us, well after the mask, so the count has not moved.
  EXPECT_EQ(m.dma().current_count(), 99);
  EXPECT_TRUE(m.dsp().transfer_running());
  outportb(0x0A, 0x01);
  m.delay(20);
  EXPECT_EQ(dmacount(), 0xFFFFu);
}

TEST_F(DmaRecordingTest, PlaybackReadsTheBufferAtTheRate) {
  // Each byte holds its own index, so the last output tells how far playback has come.
  for (int i = 0; i < 100; ++i) buffer_[i] = static_cast<std::uint8_t>(i);
  sbsettc(206);  // 20 kHz
  outportb(0x0A, 0x05);
  outportb(0x0C, 0);
  // 49h differs from the mode in sbrec only in direction: memory to device.
  outportb(0x0B, 0x49);
  outportb(0x02, 0);
  outportb(0x02, 0);
  outportb(0x83, page_);
  outportb(0x03, 99);
  outportb(0x03, 0);
  outportb(0x0A, 0x01);
  dspwrite(0x14);
  dspwrite(99);
  dspwrite(0);
  m.delay(2);  // 40 bytes at 50 us
  // Forty bytes played means indices 0 to 39, hence 39, with one byte of leeway for the start.
  EXPECT_NEAR(static_cast<double>(m.dsp().last_output()), 39, 1);
  m.delay(10);
  EXPECT_EQ(dmacount(), 0xFFFFu);
  EXPECT_EQ(m.dsp().last_output(), 99);
  EXPECT_EQ(buffer_[0], 0) << "playback leaves the buffer alone";
}

}  // namespace
