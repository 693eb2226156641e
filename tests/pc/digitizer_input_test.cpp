// The digitizer's WAV input: formats, resampling, silence after the end,
// refusals. The host's sound input has its own tests (host_input_test).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/digitizer/wav_input.h"
#include "pc/digitizer/wav_reader.h"
#include "pc/machine/machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void put_id(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

struct WavFormat {
  unsigned format = 1, channels = 1, rate = pc::kLineOutRate, bits = 16;
};

// A WAV file of `data` (already in the file's sample layout).
Bytes wav(const WavFormat& s, const Bytes& data) {
  Bytes b;
  put_id(b, "RIFF");
  put32(b, static_cast<std::uint32_t>(36 + data.size()));
  put_id(b, "WAVE");
  put_id(b, "fmt ");
  put32(b, 16);
  put16(b, s.format);
  put16(b, s.channels);
  put32(b, s.rate);
  put32(b, s.rate * s.channels * s.bits / 8);
  put16(b, s.channels * s.bits / 8);
  put16(b, s.bits);
  put_id(b, "data");
  put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes pcm16(std::initializer_list<int> samples) {
  Bytes b;
  for (int s : samples) put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  return b;
}

pc::WavSound parsed(const Bytes& bytes) {
  pc::WavSound sound;
  EXPECT_EQ(pc::parse_wav(bytes, sound), "");
  return sound;
}

TEST(WavReaderTest, FormatsBecomeMono16Bit) {
  pc::WavSound s8 = parsed(wav({1, 1, 8000, 8}, {0x00, 0x80, 0xFF}));
  EXPECT_EQ(s8.rate_hz, 8000);
  EXPECT_EQ(s8.samples, (std::vector<std::int16_t>{-32768, 0, 32512}));

  pc::WavSound stereo = parsed(wav({1, 2, 44100, 16}, pcm16({1000, 3000, -32768, -32768})));
  EXPECT_EQ(stereo.samples, (std::vector<std::int16_t>{2000, -32768}));

  pc::WavSound stereo8 = parsed(wav({1, 2, 11025, 8}, {0x90, 0x70, 0xFF, 0xFF}));
  EXPECT_EQ(stereo8.samples, (std::vector<std::int16_t>{0, 32512}));
}

TEST(WavReaderTest, OtherChunksAnOddPadAndATruncatedDataChunkAreTaken) {
  Bytes b;
  put_id(b, "RIFF");
  put32(b, 0);  // a wrong RIFF size is common and harmless
  put_id(b, "WAVE");
  put_id(b, "LIST");
  put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size, one pad byte
  Bytes body = wav({1, 1, 22050, 16}, pcm16({100, 200, 300}));
  b.insert(b.end(), body.begin() + 12, body.end() - 1);  // the last byte cut off
  const pc::WavSound s = parsed(b);
  EXPECT_EQ(s.rate_hz, 22050);
  EXPECT_EQ(s.samples, (std::vector<std::int16_t>{100, 200})) << "whole frames only";
}

TEST(WavReaderTest, ExtensiblePcmIsTaken) {
  Bytes b;
  put_id(b, "RIFF");
  put32(b, 0);
  put_id(b, "WAVE");
  put_id(b, "fmt ");
  put32(b, 40);
  put16(b, 0xFFFE);
  put16(b, 1);
  put32(b, 48000);
  put32(b, 96000);
  put16(b, 2);
  put16(b, 16);
  put16(b, 22);  // extension size
  put16(b, 16);  // valid bits
  put32(b, 4);   // channel mask
  put16(b, 1);   // sub-format: PCM, then the rest of the GUID
  b.insert(b.end(), 14, 0);
  put_id(b, "data");
  put32(b, 2);
  put16(b, 1234);
  EXPECT_EQ(parsed(b).samples, (std::vector<std::int16_t>{1234}));
}

TEST(WavReaderTest, BadFilesAreRefusedWithTheReason) {
  struct Case {
    Bytes bytes;
    const char* reason;
  };
  Bytes no_data = wav({}, {});
  no_data.resize(36);
  const Case cases[] = {
      {{}, "not a RIFF WAVE file"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF WAVE file"},
      {wav({3, 1, 48000, 32}, Bytes(8)), "not PCM (format 3)"},
      {wav({1, 3, 48000, 16}, Bytes(6)), "3 channels"},
      {wav({1, 0, 48000, 16}, Bytes(6)), "0 channels"},
      {wav({1, 1, 48000, 24}, Bytes(6)), "24-bit samples"},
      {wav({1, 1, 0, 16}, Bytes(6)), "sample rate 0 Hz"},
      {wav({1, 1, 2000000, 16}, Bytes(6)), "sample rate 2000000 Hz"},
      {no_data, "no data chunk"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
  };
  for (const Case& c : cases) {
    pc::WavSound s;
    const std::string error = pc::parse_wav(c.bytes, s);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << " -> " << error;
  }
}

TEST(WavInputTest, ResampledByLinearInterpolationThenSilence) {
  // Half the line out's rate: every other output sample lies half way.
  pc::WavSound sound;
  sound.rate_hz = pc::kLineOutRate / 2;
  sound.samples = {0, 2560, -2560};
  pc::WavInput in(std::move(sound));
  const double expected[] = {0, 1280, 2560, 0, -2560, -2560, 0, 0};
  for (int n = 0; n < 8; ++n) EXPECT_DOUBLE_EQ(in.value_at(n), expected[n]) << n;
  // 2560 is 10 converter steps above zero.
  const pc::Nanos sample2 = 2 * pc::kSecond / pc::kLineOutRate + 1;
  EXPECT_EQ(in.sample(sample2), 138);
  EXPECT_EQ(in.sample(pc::kSecond), 0x80);
}

TEST(WavInputTest, AnyRateLandsOnTheLineOutsClock) {
  // A 1000 Hz file's sample k plays at k ms whatever the rate.
  pc::WavSound sound;
  sound.rate_hz = 1000;
  for (int k = 0; k < 100; ++k) sound.samples.push_back(static_cast<std::int16_t>(k * 256));
  pc::WavInput in(std::move(sound));
  for (int k = 0; k < 100; k += 7) {
    EXPECT_EQ(in.sample(k * pc::kMillisecond + 10 * pc::kMicrosecond), 128 + k) << k;
  }
}

class WavFileTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const Bytes& bytes) {
    const fs::path p = fs::temp_directory_path() / ("sonovia-" + std::to_string(getpid()) + name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    made_.push_back(p);
    return p;
  }
  // A name of this test's own for a FIFO, a directory or a sparse file.
  fs::path name(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("sonovia-" + std::to_string(getpid()) + name);
    made_.push_back(p);
    return p;
  }
  void SetUp() override {
    // A reader that blocks on a FIFO would hang the run: SIGALRM ends it.
    alarm(60);
  }
  void TearDown() override {
    alarm(0);
    for (const auto& p : made_) fs::remove(p);
  }
  std::vector<fs::path> made_;
};

// This process's resident memory in KiB: now (VmRSS) or at its peak
// (VmHWM); -1 when the system does not say.
long memory_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The file is read chunk by chunk and its data block by block straight into
// the samples: what it gives is what its bytes parse to, past a block's end
// and with the chunks in any order, and a file of 64 MiB of 16-bit mono
// sound takes its 64 MiB of samples, not the file's bytes beside them.
TEST_F(WavFileTest, AFileIsReadIntoItsSamplesWithoutItsBytesBeside) {
  Bytes long_stereo;
  for (int i = 0; i < 50000; ++i) {
    put16(long_stereo, static_cast<unsigned>(i * 3));
    put16(long_stereo, static_cast<unsigned>(i * 5));
  }
  Bytes data_first;
  put_id(data_first, "RIFF");
  put32(data_first, 0);
  put_id(data_first, "WAVE");
  const Bytes body = wav({1, 1, 8000, 8}, {1, 2, 3});
  data_first.insert(data_first.end(), body.begin() + 36, body.end());  // the data chunk
  data_first.push_back(0);                                             // its pad
  data_first.insert(data_first.end(), body.begin() + 12, body.begin() + 36);
  Bytes cut = wav({1, 2, 44100, 16}, pcm16({1, 2, 3, 4, 5}));
  cut.pop_back();
  const Bytes cases[] = {
      wav({1, 2, 44100, 16}, long_stereo),
      wav({1, 1, 22050, 8}, Bytes(70001, 0x90)),
      data_first,
      cut,
      wav({1, 1, 48000, 24}, Bytes(6)),
      Bytes(5, 'R'),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    pc::WavSound from_bytes, from_file;
    const std::string error = pc::parse_wav(cases[i], from_bytes);
    EXPECT_EQ(pc::load_wav(file("case.wav", cases[i]).string(), from_file), error);
    EXPECT_EQ(from_file.rate_hz, from_bytes.rate_hz);
    EXPECT_EQ(from_file.samples, from_bytes.samples);
  }
  // Past the first block of frames, each frame mixed as in the first.
  pc::WavSound s;
  ASSERT_EQ(pc::load_wav(file("long.wav", cases[0]).string(), s), "");
  ASSERT_EQ(s.samples.size(), 50000u);
  for (int i : {0, 16383, 16384, 49999}) {
    const int left = static_cast<std::int16_t>(i * 3), right = static_cast<std::int16_t>(i * 5);
    EXPECT_EQ(s.samples[static_cast<std::size_t>(i)], (left + right) / 2) << i;
  }

  // 64 MiB of 16-bit mono sound: 64 MiB of samples.
  constexpr std::uint32_t kBytes = 64 << 20;
  Bytes header = wav({1, 1, 48000, 16}, {});
  header.resize(40);
  put32(header, kBytes - 44);
  const fs::path big = file("big.wav", header);
  fs::resize_file(big, kBytes);
  // Writing 5 there starts the peak afresh at the present figure.
  if (!(std::ofstream("/proc/self/clear_refs") << "5") || memory_kib("VmHWM") < 0)
    GTEST_SKIP() << "no peak memory figure to reset in /proc/self";
  const long before = memory_kib("VmRSS");
  pc::WavSound sound;
  ASSERT_EQ(pc::load_wav(big.string(), sound), "");
  const long peak = memory_kib("VmHWM");
  ASSERT_EQ(sound.samples.size(), (kBytes - 44) / 2);
  EXPECT_LT(peak - before, 96 << 10) << "KiB more at the peak, for 64 MiB of samples";
}

TEST_F(WavFileTest, TheMachineReadsTheFileThroughTheDsp) {
  Bytes data;
  for (int i = 0; i < 2000; ++i) data.push_back(static_cast<std::uint8_t>(i % 256));
  pc::MachineConfig config;
  config.input = file("in.wav", wav({1, 1, pc::kLineOutRate, 8}, data)).string();
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  // An 8-bit file at the line out's rate reads back byte for byte.
  for (int i = 0; i < 20; ++i) {
    const pc::Nanos t = m.clock().now();
    EXPECT_EQ(m.adc().sample(t), data[static_cast<std::size_t>(pc::sample_index_at(t))]);
    m.clock().spend(37 * pc::kMicrosecond);
  }
}

TEST_F(WavFileTest, AnUnreadableOrBadFileIsRefusedAtStart) {
  struct Case {
    std::string path;
    const char* reason;
  };
  const fs::path fifo = name("fifo.wav"), dir = name("dir.wav"), huge = name("huge.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(dir);
  // 2 GiB with no data blocks: refused by its size, never read.
  std::ofstream{huge};
  fs::resize_file(huge, std::uintmax_t(2) << 30);
  const Case cases[] = {
      {"/nonexistent/x.wav", "No such file"},
      {file("bad.wav", wav({1, 1, 48000, 24}, Bytes(6))).string(), "24-bit samples"},
      {fifo.string(), "not a regular file"},
      {dir.string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {huge.string(), "larger than 1 GiB"},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.input = c.path;
    try {
      pc::Machine m(config);
      ADD_FAILURE() << c.path << " was taken";
    } catch (const pc::ConfigError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("--input " + c.path), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

}  // namespace
