// The digitizer driver against the machine's DSP and DMA controller: the
// accesses each routine makes, in order, as the devices see them; direct
// samples; DMA transfers through the 64 KiB-aligned buffer; detection and the
// program's end when no card answers; status waits that give up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/bus/physical_memory.h"
#include "pc/dos/alloc.h"
#include "pc/dos/ports.h"
#include "pc/machine/machine.h"
#include "sb/sbc.h"

namespace {

namespace fs = std::filesystem;

// The Sound Blaster's ports at base 220h: reset, read data, write command or data (bit 7 of a read
// means busy) and read status (bit 7 means a byte waits).
constexpr std::uint16_t kDspPorts[] = {0x226, 0x22A, 0x22C, 0x22E};
// The 8237's channel 1 address and count, then its status, mask, mode and flip-flop clear
// registers; 83h holds channel 1's page, the address bits above the low 16.
constexpr std::uint16_t kDmaPorts[] = {0x02, 0x03, 0x08, 0x0A, 0x0B, 0x0C, 0x83};
// Bytes of the buffer that must fit between the aligned start and the end of the heap block.
constexpr int kBuffer = 1000;
// The 8237 counts only the low 16 address bits, so one transfer cannot run past a 64 KiB boundary.
constexpr std::uint32_t kPage = 0x10000;

struct Access {
  char dir = 'i';  // 'i' a read (value: what the device answered), 'o' a write
  // Lets whole logs be compared as vectors, and std::find and std::count search for one exact
  // access.
  int port = 0, value = 0;
  bool operator==(const Access&) const = default;
};

// GoogleTest prints a failed comparison through this, so a mismatch reads "in 22c -> 7f"; the
// stream goes back to decimal afterwards.
std::ostream& operator<<(std::ostream& os, const Access& a) {
  return os << (a.dir == 'i' ? "in " : "out ") << std::hex << a.port
            << (a.dir == 'i' ? " -> " : " <- ") << a.value << std::dec;
}

Access in(int port, int value) {
  return {'i', port, value};
}
Access out(int port, int value) {
  return {'o', port, value};
}

// Stands on the bus in front of the DSP ports and the DMA controller and logs
// every access in order before passing it on: to the machine's DSP, or to
// `card` in its place.
class BusLog final : public pc::PortDevice {
 public:
  explicit BusLog(pc::Machine& m, pc::PortDevice* card = nullptr) : m_(m) {
    for (std::uint16_t p : kDspPorts) take(p, &m.dsp(), card ? card : &m.dsp());
    for (std::uint16_t p : kDmaPorts) take(p, &m.dma(), &m.dma());
  }
  BusLog(const BusLog&) = delete;
  BusLog& operator=(const BusLog&) = delete;
  // Hands each port back to its owner. The log must therefore go before the machine does, which
  // declaring it after the Rig ensures.
  ~BusLog() override {
    for (const auto& [port, device] : owners_) m_.bus().claim(port, *device);
  }

  std::uint8_t read(std::uint16_t port) override {
    // The device is read exactly once and that value is both logged and returned, because a read
    // can change its state: 22Ah takes the byte, 22Eh acknowledges the interrupt.
    const std::uint8_t v = behind_[port]->read(port);
    log.push_back(in(port, v));
    return v;
  }
  void write(std::uint16_t port, std::uint8_t value) override {
    log.push_back(out(port, value));
    behind_[port]->write(port, value);
  }

  // The accesses so far, and a fresh log.
  std::vector<Access> take() { return std::exchange(log, {}); }

  // Public so that a test can look at the accesses without emptying the log, which take() does.
  std::vector<Access> log;

 private:
  void take(std::uint16_t port, pc::PortDevice* owner, pc::PortDevice* behind) {
    owners_[port] = owner;
    behind_[port] = behind;
    m_.bus().claim(port, *this);
  }

  pc::Machine& m_;
  std::map<std::uint16_t, pc::PortDevice*> owners_, behind_;
};

// A DSP that answers as a case tells it: 22Ch reads `write_status`; the n-th
// read of 22Eh after a reset (from 1) reports a byte when `byte_waiting(n)`,
// and the n-th read of 22Ah gives `byte(n)`.
class ScriptedDsp final : public pc::PortDevice {
 public:
  // Bit 7 clear means ready for a write; a case sets FFh for a DSP that stays busy.
  std::uint8_t write_status = 0x7F;
  std::function<bool(int)> byte_waiting = [](int) { return false; };
  std::function<std::uint8_t(int)> byte = [](int) { return std::uint8_t{0xFF}; };

  std::uint8_t read(std::uint16_t port) override {
    switch (port) {
      case 0x22C:
        return write_status;
      case 0x22E:
        // Counting up before the call makes n start at 1. Only bit 7 differs between the two
        // answers.
        return byte_waiting(++status_reads_) ? 0xFF : 0x7F;
      case 0x22A:
        return byte(++data_reads_);
      default:
        return 0xFF;
    }
  }
  void write(std::uint16_t port, std::uint8_t value) override {
    // Writing 0 ends the reset pulse, so the status read that sbinit makes before the pulse does
    // not count as a try.
    if (port == 0x226 && value == 0) status_reads_ = data_reads_ = 0;
  }

 private:
  int status_reads_ = 0, data_reads_ = 0;
};

// No card in the slot: an open bus reads FFh and takes any write.
class OpenBus final : public pc::PortDevice {
 public:
  // FFh has bit 7 set, so the status port seems to report a byte every time, yet the data port
  // never gives AAh.
  std::uint8_t read(std::uint16_t) override { return 0xFF; }
  void write(std::uint16_t, std::uint8_t) override {}
};

// No window, no sound output and an 8 MiB heap unless a case asks for less; `input` is "loopback"
// or the path of a WAV file.
pc::MachineConfig headless(std::string input = "loopback", std::size_t heap = 8u << 20) {
  pc::MachineConfig c;
  c.headless = true;
  c.output = "none";
  c.input = std::move(input);
  c.heap_bytes = heap;
  return c;
}

// A fresh machine, made current, with the driver's globals as at start.
struct Rig {
  // The driver's globals outlive any one machine, so they are reset here; otherwise a pointer into
  // the previous case's heap would remain.
  explicit Rig(pc::MachineConfig config = headless()) : m(std::move(config)), cm(m) {
    sb::reset_sbc();
  }
  // Declared before `cm`, which is built from it, and so destroyed after it.
  pc::Machine m;
  pc::CurrentMachine cm;
};

// How a call ended: its exit status (nullopt when it returned) and what it
// printed on standard output.
struct Ending {
  // EXPECT_FALSE on this asks that the call returned: an exit with status 0 would still hold a
  // value and fail.
  std::optional<int> status;
  std::string printed;
};

Ending run(const std::function<void()>& call) {
  Ending e;
  testing::internal::CaptureStdout();
  try {
    call();
  } catch (const pc::ProgramExit& x) {
    e.status = x.status;
  }
  e.printed = testing::internal::GetCapturedStdout();
  return e;
}

// The reads of 22Eh after the reset pulse's end: the detection's tries.
int tries(const std::vector<Access>& log) {
  // Searching from the back finds the last write that ended a reset, and the count covers only
  // what came after it. With no such write in the log, all reads of 22Eh would count.
  auto end_of_reset = std::find(log.rbegin(), log.rend(), out(0x226, 0));
  return static_cast<int>(std::count_if(
      log.rbegin(), end_of_reset, [](const Access& a) { return a.dir == 'i' && a.port == 0x22E; }));
}

// One past the last byte of the heap block at `block`.
unsigned char* block_end(unsigned char* block) {
  pc::heapinfo hi;
  while (pc::heapwalk(&hi) == pc::_HEAPOK) {
    // The walk's size includes the block's header while the pointer is just past it, so the header
    // is taken off to reach the end of the usable bytes.
    if (hi.ptr == block) return block + hi.size - pc::kHeapHeaderBytes;
  }
  return nullptr;
}

std::uint32_t physical(const void* p) {
  return pc::physical_address(p);
}

// An 8-bit mono WAV file holding one second of the constant code `level`.
class LevelFile {
 public:
  // Process id and level keep parallel runs and different levels apart. Two live objects with the
  // same level in one process would share a file, and the first destroyed would remove it.
  explicit LevelFile(std::uint8_t level)
      : path_(fs::temp_directory_path() /
              ("sonovia-sbc-" + std::to_string(getpid()) + "-" + std::to_string(level) + ".wav")) {
    // At one byte per sample, one second makes this the sample rate, the byte rate and the data
    // size alike.
    constexpr std::uint32_t rate = 8000;
    std::vector<std::uint8_t> b;
    auto id = [&](const char* s) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i]));
    };
    auto u16 = [&](unsigned v) {
      b.push_back(v & 0xFF);
      b.push_back((v >> 8) & 0xFF);
    };
    // WAV fields are little-endian, so the low half goes first.
    auto u32 = [&](std::uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    id("RIFF");
    // The RIFF size counts all that follows it: 4 bytes for "WAVE", 24 for the fmt chunk and 8 for
    // the data chunk's header make 36, plus 8000 samples.
    u32(36 + rate);
    id("WAVE");
    id("fmt ");
    u32(16);
    // Format 1 is uncompressed PCM; the next field is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    id("data");
    u32(rate);
    b.insert(b.end(), rate, level);
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // machine opens it.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  LevelFile(const LevelFile&) = delete;
  LevelFile& operator=(const LevelFile&) = delete;
  ~LevelFile() { fs::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

TEST(SbcDirectInput, ASampleIsCommand20hAndTheByteThatFollows) {
  // Both files must last through the loop, since each case's machine takes its input from their
  // paths.
  const LevelFile high(0xC0), low(0x40);
  struct Case {
    const char* input;
    std::string config;
    int sample;
  };
  // Unsigned 8-bit samples have their zero at 80h, so 64 steps up is C0h and 64 down is 40h.
  const Case cases[] = {
      {"the loopback with the FM chip silent", "loopback", 0x80},
      {"a file 64 steps above zero", high.path(), 0xC0},
      {"a file 64 steps below zero", low.path(), 0x40},
  };
  for (const Case& c : cases) {
    Rig r(headless(c.config));
    BusLog log(r.m);
    sb::dspwrite(0x20);
    EXPECT_EQ(sb::dspread(), c.sample) << c.input;
    const std::vector<Access> seen = log.take();
    // The number of status polls before the byte comes is left open, so only the first two and
    // last two accesses are pinned; this guards those indexes.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], in(0x22C, 0x7F)) << c.input << ": the DSP was ready";
    EXPECT_EQ(seen[1], out(0x22C, 0x20)) << c.input;
    EXPECT_EQ(seen[seen.size() - 2], in(0x22E, 0xFF)) << c.input << ": the byte had come";
    EXPECT_EQ(seen.back(), in(0x22A, c.sample)) << c.input;
    // Bit 7 has to drop once 22Ah is read, or the next dspread would take the same byte again.
    EXPECT_FALSE(pc::inportb(0x22E) & 0x80) << c.input << ": the byte was taken";
  }
}

TEST(SbcStatusWaits, AStuckStatusGivesUpAfterTheLimit) {
  struct Case {
    const char* what;
    std::uint8_t write_status;
    std::function<void()> call;
    // `polled` is the status read that repeats; `last` is the data access made once the wait gives
    // up.
    Access polled, last;
  };
  const Case cases[] = {
      {"dspwrite with 22Ch busy for ever", 0xFF, [] { sb::dspwrite(0x20); }, in(0x22C, 0xFF),
       out(0x22C, 0x20)},
      {"dspread with no byte ever at 22Eh", 0x7F, [] { sb::dspread(); }, in(0x22E, 0x7F),
       in(0x22A, 0xFF)},
  };
  for (const Case& c : cases) {
    Rig r;
    ScriptedDsp stuck;
    stuck.write_status = c.write_status;
    BusLog log(r.m, &stuck);
    const pc::Nanos before = r.m.clock().now();
    c.call();
    const std::vector<Access> seen = log.take();
    // Giving up does not skip the access: after the limit's worth of polls the byte is still
    // written or read, hence one more.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(sb::kStatusWaitLimit) + 1) << c.what;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c.polled), sb::kStatusWaitLimit) << c.what;
    EXPECT_EQ(seen.back(), c.last) << c.what;
    // Each port access costs one bus cycle, so the exact time shows that the wait has no delay
    // beyond its polls.
    EXPECT_EQ(r.m.clock().now() - before, (sb::kStatusWaitLimit + 1) * pc::kBusCycle) << c.what;
  }
}

TEST(SbcInit, ResetsAndFindsTheMachinesDsp) {
  Rig r;
  BusLog log(r.m);
  const Ending e = run(sb::sbinit);
  EXPECT_FALSE(e.status);
  EXPECT_EQ(e.printed, "");
  const std::vector<Access> seen = log.take();
  // The status read, then the pulse: four reads of the reset port long.
  const std::vector<Access> pulse = {
      in(0x22E, 0x7F), out(0x226, 0x01), in(0x226, 0xFF),  in(0x226, 0xFF),
      in(0x226, 0xFF), in(0x226, 0xFF),  out(0x226, 0x00),
  };
  // Keeps the iterators and indexes below within the log, and leaves room for the reply's status
  // and data reads after the pulse.
  ASSERT_GT(seen.size(), pulse.size() + 2);
  EXPECT_EQ(std::vector<Access>(seen.begin(), seen.begin() + pulse.size()), pulse);
  EXPECT_EQ(seen[seen.size() - 2], in(0x22E, 0xFF));
  EXPECT_EQ(seen.back(), in(0x22A, 0xAA)) << "ends at the reply";
  EXPECT_GT(tries(seen), 1) << "the reply takes its time";
  EXPECT_LT(tries(seen), 100);
}

TEST(SbcInit, TakesAAhWithinAHundredTriesOrEndsTheProgram) {
  // With a byte reported at every status read, data reads keep step with the tries, so `byte(n)`
  // answers the n-th try.
  const auto always = [](int) { return true; };
  struct Case {
    const char* card;
    std::function<bool(int)> byte_waiting;
    std::function<std::uint8_t(int)> byte;
    bool found;
    int tries;
  };
  // The cases at 100 and 101 fix the limit from both sides: AAh on try 100 is accepted, while on
  // try 101 it is never read.
  const Case cases[] = {
      {"AAh at the first try", always, [](int) { return std::uint8_t{0xAA}; }, true, 1},
      {"a byte only from the third try", [](int n) { return n >= 3; },
       [](int) { return std::uint8_t{0xAA}; }, true, 3},
      {"other bytes before AAh on the third try", always,
       [](int n) { return std::uint8_t(n == 3 ? 0xAA : 0x00); }, true, 3},
      {"AAh at the last try", always, [](int n) { return std::uint8_t(n == 100 ? 0xAA : 0x55); },
       true, 100},
      {"AAh one try too late", always, [](int n) { return std::uint8_t(n == 101 ? 0xAA : 0x55); },
       false, 100},
      {"bytes but never AAh", always, [](int) { return std::uint8_t{0x55}; }, false, 100},
      {"never a byte", [](int) { return false; }, [](int) { return std::uint8_t{0xAA}; }, false,
       100},
  };
  for (const Case& c : cases) {
    Rig r;
    ScriptedDsp card;
    card.byte_waiting = c.byte_waiting;
    card.byte = c.byte;
    BusLog log(r.m, &card);
    const Ending e = run(sb::sbinit);
    EXPECT_EQ(tries(log.log), c.tries) << c.card;
    if (c.found) {
      EXPECT_FALSE(e.status) << c.card;
      EXPECT_EQ(e.printed, "") << c.card;
    } else {
      // An empty optional does not equal 1, so a sbinit that simply returned fails here too.
      EXPECT_EQ(e.status, 1) << c.card;
      EXPECT_EQ(e.printed, "Sound Blaster not found at 0220h\n") << c.card;
    }
  }
}

TEST(SbcInit, NoCardInTheSlotEndsTheProgram) {
  Rig r;
  OpenBus nothing;
  BusLog log(r.m, &nothing);
  const Ending e = run(sb::sbinit);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.printed, "Sound Blaster not found at 0220h\n");
  EXPECT_EQ(tries(log.log), 100);
  EXPECT_EQ(std::count(log.log.begin(), log.log.end(), in(0x22A, 0xFF)), 100)
      << "every try saw a 'byte' on the open bus and looked at it";
}

TEST(SbcMalloc, TheBufferIsTheFirst64KiBPageInsideTheBlock) {
  struct Case {
    const char* where;
    unsigned long before;  // bytes allocated ahead of the driver's block
    std::uint32_t offset;  // where in its 64 KiB page the block then starts
  };
  // Blocks start 16 bytes past the end of the one before. The first lies at 10h, so FFD0h bytes
  // end at FFE0h and the driver's block starts at FFF0h. Starting at 10h is the worst case: the
  // boundary is 65520 bytes on, so the block needs 65520 + 1000 bytes.
  const Case cases[] = {
      {"a fresh heap: just past a boundary", 0, 0x0010},
      {"16 bytes short of a boundary", 0xFFD0, 0xFFF0},
      {"right on a boundary", 0xFFE0, 0x0000},
      {"16 bytes past a boundary, the farthest from the next", 0xFFF0, 0x0010},
  };
  for (const Case& c : cases) {
    Rig r;
    if (c.before) {
      ASSERT_NE(pc::farmalloc(c.before), nullptr) << c.where;
    }
    sb::sbmalloc();
    ASSERT_NE(sb::data, nullptr) << c.where;
    // Checked before the rest, because a different heap layout would leave the cases testing other
    // offsets than they name.
    ASSERT_EQ(physical(sb::data) % kPage, c.offset) << c.where << ": the heap's layout changed";
    ASSERT_NE(sb::aligned, nullptr) << c.where;
    const std::uint32_t start = physical(sb::aligned);
    EXPECT_EQ(start % kPage, 0u) << c.where;
    // This is the page number that goes to port 83h, not a full address: a buffer at 20000h gives
    // 2.
    EXPECT_EQ(sb::aligned_physical, start / kPage) << c.where;
    EXPECT_GE(sb::aligned, sb::data) << c.where;
    EXPECT_LT(sb::aligned - sb::data, static_cast<std::ptrdiff_t>(kPage))
        << c.where << ": the first boundary, not a later one";
    if (c.offset == 0) {
      EXPECT_EQ(sb::aligned, sb::data) << c.where;
    }
    EXPECT_LE(sb::aligned + kBuffer, block_end(sb::data)) << c.where;
    // A neighbour after the block: filling the buffer must leave its header alone.
    ASSERT_NE(pc::farmalloc(16), nullptr) << c.where;
    std::fill(sb::aligned, sb::aligned + kBuffer, 0xFF);
    EXPECT_EQ(pc::heapcheck(), pc::_HEAPOK) << c.where;
  }
}

TEST(SbcMalloc, NoRoomForTheBlockEndsTheProgram) {
  struct Case {
    const char* heap;
    std::size_t bytes;
    unsigned long taken;
  };
  // Both leave at most 65536 bytes, headers included, which is less than the 66520 the worst
  // alignment needs.
  const Case cases[] = {
      {"a 64 KiB heap", 0x10000, 0},
      {"a default heap all but full", 8u << 20, (8ul << 20) - 0x10000},
  };
  for (const Case& c : cases) {
    Rig r(headless("loopback", c.bytes));
    if (c.taken) {
      ASSERT_NE(pc::farmalloc(c.taken), nullptr) << c.heap;
    }
    const Ending e = run(sb::sbmalloc);
    EXPECT_EQ(e.status, 1) << c.heap;
    EXPECT_EQ(e.printed, "Memory Allocation Error\n") << c.heap;
  }
}

TEST(SbcDma, StartingATransferProgramsChannel1AndTheDspInOrder) {
  struct Case {
    const char* call;
    std::function<void(unsigned)> start;
    unsigned len;
    int mode, command, low, high;
  };
  // Both chips take the length less one, low byte first: 1000 gives 999 = 03E7h, 1 gives 0 and 257
  // gives 0100h. Modes 45h and 49h are single transfers on channel 1, into memory for recording
  // and out of it for playback.
  const Case cases[] = {
      {"sbrec(1000)", sb::sbrec, 1000, 0x45, 0x24, 0xE7, 0x03},
      {"sbplay(1000)", sb::sbplay, 1000, 0x49, 0x14, 0xE7, 0x03},
      {"sbrec(1)", sb::sbrec, 1, 0x45, 0x24, 0x00, 0x00},
      {"sbplay(257)", sb::sbplay, 257, 0x49, 0x14, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    Rig r;
    sb::sbmalloc();
    // Worked out from the buffer's physical address, so the expected page does not rest on the
    // driver's own `aligned_physical`.
    const int page = static_cast<int>(physical(sb::aligned) / kPage);
    BusLog log(r.m);
    c.start(c.len);
    // Channel 1 is masked while it is programmed, and clearing the flip-flop makes the next
    // address byte the low one. Both address bytes are 0 because the buffer starts a page. The
    // channel is unmasked before the DSP gets its command, so the controller is ready for the
    // first request.
    const std::vector<Access> expected = {
        out(0x0A, 0x05),   out(0x0C, 0x00), out(0x0B, c.mode),     out(0x02, 0x00),
        out(0x02, 0x00),   out(0x83, page), out(0x03, c.low),      out(0x03, c.high),
        out(0x0A, 0x01),   in(0x22C, 0x7F), out(0x22C, c.command), in(0x22C, 0x7F),
        out(0x22C, c.low), in(0x22C, 0x7F), out(0x22C, c.high),
    };
    EXPECT_EQ(log.take(), expected) << c.call;
    EXPECT_EQ(r.m.dma().current_physical_address(), physical(sb::aligned)) << c.call;
    // No byte has moved yet, so the count still stands at its starting value.
    EXPECT_EQ(r.m.dma().current_count(), c.len - 1) << c.call;
    EXPECT_EQ(r.m.dma().mode(), c.mode) << c.call;
    EXPECT_FALSE(r.m.dma().masked()) << c.call;
    EXPECT_TRUE(r.m.dsp().transfer_running()) << c.call;
  }
}

TEST(SbcDma, ARecordingFillsTheBufferAndNothingElse) {
  const LevelFile level(0xC0);
  for (unsigned n : {1u, 500u, 1000u}) {
    Rig r(headless(level.path()));
    sb::sbmalloc();
    unsigned char* const end = block_end(sb::data);
    ASSERT_NE(end, nullptr);
    // Zero differs from the recorded C0h, so any byte written outside the transfer shows up, from
    // the block's start to its end.
    std::fill(sb::data, end, 0x00);
    // The time constant is 256 less the microseconds per sample: 256 - 100 = 156.
    sb::sbsettc(156);  // 10 kHz
    sb::sbrec(n);
    unsigned count = 0;
    // The count runs past 0 to FFFFh when the last byte is done. The polls themselves move the
    // machine's clock on, and their limit keeps a stalled transfer from hanging the test.
    for (int polls = 0; polls < 1000000 && (count = sb::dmacount()) != 0xFFFF; ++polls) {
    }
    ASSERT_EQ(count, 0xFFFFu) << n << " bytes";
    EXPECT_EQ(std::count(sb::aligned, sb::aligned + n, 0xC0), static_cast<std::ptrdiff_t>(n))
        << n << " bytes";
    EXPECT_TRUE(std::all_of(sb::aligned + n, end, [](unsigned char b) { return b == 0; }))
        << n << " bytes: nothing after the transfer";
    EXPECT_TRUE(std::all_of(sb::data, sb::aligned, [](unsigned char b) { return b == 0; }))
        << n << " bytes: nothing before the buffer";
    EXPECT_FALSE(r.m.dsp().transfer_running()) << n << " bytes";
    EXPECT_EQ(r.m.dma().refused_bytes(), 0u) << n << " bytes";
  }
}

TEST(SbcDma, APlaybackSendsTheBufferToTheConverter) {
  Rig r;
  sb::sbmalloc();
  // Each byte has its own value, 100 to 199, so the converter's output tells how far playback has
  // come.
  for (int i = 0; i < 100; ++i) sb::aligned[i] = static_cast<unsigned char>(100 + i);
  sb::sbsettc(206);  // 20 kHz
  sb::sbplay(100);
  r.m.delay(2);  // 40 bytes at 50 us
  // The 40th byte has index 39 and so the value 139; the tolerance allows for one sample either
  // way at the moment of looking.
  EXPECT_NEAR(r.m.dsp().last_output(), 139, 1);
  // All 100 bytes take 5 ms, so the transfer is well over by now.
  r.m.delay(10);
  EXPECT_EQ(sb::dmacount(), 0xFFFFu);
  EXPECT_EQ(r.m.dsp().last_output(), 199) << "the last byte of the buffer";
  EXPECT_EQ(sb::aligned[0], 100) << "playback leaves the buffer alone";
}

TEST(SbcDma, DmacountAcknowledgesTheDspOnceTheCountHasRunOut) {
  struct Case {
    const char* when;
    unsigned wait_ms;
    std::vector<Access> seen;
  };
  // 1000 bytes at 10 kHz last 100 ms, so 150 ms is past the end. Only then does a read of 22Eh
  // follow the two count bytes, as that read acknowledges the DSP's interrupt.
  const Case cases[] = {
      {"as the transfer starts", 0, {in(0x03, 0xE7), in(0x03, 0x03)}},
      {"after its last byte", 150, {in(0x03, 0xFF), in(0x03, 0xFF), in(0x22E, 0x7F)}},
  };
  for (const Case& c : cases) {
    Rig r;
    sb::sbmalloc();
    sb::sbsettc(156);
    sb::sbrec(1000);
    r.m.delay(c.wait_ms);
    // Taken before dmacount, which clears the request.
    const bool raised = r.m.dsp().irq_pending();
    BusLog log(r.m);
    const unsigned count = sb::dmacount();
    EXPECT_EQ(log.take(), c.seen) << c.when;
    // Low byte first, then high: E7h and 03h make 999.
    EXPECT_EQ(count, static_cast<unsigned>(c.seen[0].value | c.seen[1].value << 8)) << c.when;
    EXPECT_EQ(raised, c.wait_ms > 0) << c.when << ": the DSP's interrupt request";
    EXPECT_FALSE(r.m.dsp().irq_pending()) << c.when;
  }
}

TEST(SbcDma, DmastatusReportsTheTerminalCountOnce) {
  Rig r;
  sb::sbmalloc();
  sb::sbsettc(156);
  sb::sbrec(100);  // 10 ms
  std::map<unsigned, int> results;
  int first_terminal = -1;
  // Reading the 8237's status clears its terminal count bits, so a single poll sees the 2. The
  // polls must span more than the 10 ms of the transfer.
  for (int poll = 0; poll < 30000; ++poll) {
    const unsigned s = sb::dmastatus();
    if (s && first_terminal < 0) first_terminal = poll;
    ++results[s];
  }
  // Has to come before the lookups below, since indexing a map adds a missing key and would change
  // its size.
  EXPECT_EQ(results.size(), 2u) << "only 0 and 2";
  EXPECT_EQ(results[2], 1);
  EXPECT_EQ(results[0], 29999);
  EXPECT_GT(first_terminal, 0) << "not before the transfer has run";
}

// An 8237 whose status register reads as a case sets it, other channels'
// terminal counts and requests included, in place of the machine's.
class StatusStandIn final : public pc::PortDevice {
 public:
  // Takes over the status port alone; the machine's controller keeps the rest and gets this one
  // back in the destructor.
  explicit StatusStandIn(pc::Machine& m) : m_(m) { m_.bus().claim(0x08, *this); }
  StatusStandIn(const StatusStandIn&) = delete;
  StatusStandIn& operator=(const StatusStandIn&) = delete;
  ~StatusStandIn() override { m_.bus().claim(0x08, m_.dma()); }
  std::uint8_t read(std::uint16_t) override { return status; }
  void write(std::uint16_t, std::uint8_t) override {}

  std::uint8_t status = 0;

 private:
  pc::Machine& m_;
};

TEST(SbcDma, DmastatusKeepsOnlyChannel1sTerminalCount) {
  struct Case {
    std::uint8_t status;
    unsigned result;
  };
  // The low four bits are the channels' terminal counts and the high four their requests. FDh sets
  // all but channel 1's count and gives 0; 21h is channel 0's count with channel 1's request; 12h
  // is channel 1's count with channel 0's request.
  const Case cases[] = {{0x00, 0}, {0x02, 2}, {0xFD, 0}, {0xFF, 2}, {0x21, 0}, {0x12, 2}};
  Rig r;
  StatusStandIn controller(r.m);
  for (const Case& c : cases) {
    controller.status = c.status;
    // The cast makes the status print as a number; a std::uint8_t would print as a character.
    EXPECT_EQ(sb::dmastatus(), c.result) << std::hex << "status " << int(c.status);
  }
}

TEST(SbcCommands, EachSendsItsBytesAndTheDspFollows) {
  struct Case {
    const char* call;
    // `before` sets the state up ahead of the log, so its accesses are not among those compared.
    std::function<void()> before, call_it;
    std::vector<Access> seen;
    std::function<bool(pc::Machine&)> done;
  };
  // Before spkoff the speaker is switched on, so that finding it off shows the command worked and
  // not just the starting state.
  const Case cases[] = {
      {"sbsettc(156)",
       [] {},
       [] { sb::sbsettc(156); },
       {in(0x22E, 0x7F), in(0x22C, 0x7F), out(0x22C, 0x40), in(0x22C, 0x7F), out(0x22C, 156)},
       [](pc::Machine& m) { return m.dsp().time_constant() == 156; }},
      {"spkon",
       [] {},
       sb::spkon,
       {in(0x22C, 0x7F), out(0x22C, 0xD1)},
       [](pc::Machine& m) { return m.dsp().speaker_on(); }},
      {"spkoff",
       sb::spkon,
       sb::spkoff,
       {in(0x22C, 0x7F), out(0x22C, 0xD3)},
       [](pc::Machine& m) { return !m.dsp().speaker_on(); }},
      {"sbhaltdma",
       [] {
         sb::sbmalloc();
         sb::sbsettc(156);
         sb::sbrec(1000);
       },
       sb::sbhaltdma,
       {in(0x22C, 0x7F), out(0x22C, 0xD0)},
       [](pc::Machine& m) {
         // The recording would have had about 90 ms left, so a count that stands still over 200 ms
         // shows the halt took hold partway.
         const std::uint16_t stopped = m.dma().current_count();
         m.delay(200);
         return !m.dsp().transfer_running() && m.dma().current_count() == stopped;
       }},
  };
  for (const Case& c : cases) {
    Rig r;
    c.before();
    // Lets the DSP finish with the setup's commands, and for sbhaltdma brings the 100 ms recording
    // about a tenth of the way.
    r.m.delay(10);
    BusLog log(r.m);
    c.call_it();
    EXPECT_EQ(log.take(), c.seen) << c.call;
    EXPECT_TRUE(c.done(r.m)) << c.call;
  }
}

}  // namespace
