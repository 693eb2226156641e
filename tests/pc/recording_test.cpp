// The files a run writes as it goes, the --record WAV and the --trace-ports
// text, as they stand under their names while they grow and after an exit()
// from inside a library (Xlib's end when the display goes away), where no
// destructor runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_probe.h"
#include "pc/bus/port_bus.h"
#include "pc/bus/trace_file.h"
#include "pc/machine/clock.h"
#include "pc/sound/wav_recorder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kRate = pc::kLineOutRate;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sonovia-recording-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const char* name) const { return (dir_ / name).string(); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  fs::path dir_;
};

// A sawtooth, so that a sample out of place shows.
std::vector<std::int16_t> saw(std::size_t count, std::size_t from = 0) {
  std::vector<std::int16_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<std::int16_t>((from + i) * 7);
  return s;
}

// While the recording grows, its header never tells more sound than the
// file holds, and never lags more than a second behind it.
TEST_F(Recording, TheHeaderKeepsUpWithTheSoundWhileTheFileGrows) {
  pc::WavRecorder recorder(file("rec.wav"));
  const std::size_t chunk = 512;
  std::size_t done = 0;
  for (int i = 0; done < 3 * kRate; ++i) {
    const auto s = saw(chunk, done);
    recorder.consume(static_cast<std::int64_t>(done), s.data(), chunk);
    done += chunk;
    if (i % 16 != 0) continue;
    const probe::Wav w = probe::read_wav(file("rec.wav"));
    const std::uintmax_t bytes = fs::file_size(file("rec.wav"));
    ASSERT_LE(w.data_size + 44, bytes) << "after " << done << " samples";
    ASSERT_LE(2 * done - w.data_size, 2 * kRate) << "after " << done << " samples";
    ASSERT_EQ(w.riff_size, w.data_size + 36);
  }
  EXPECT_TRUE(recorder.close());
  const probe::Wav w = probe::read_wav(file("rec.wav"));
  EXPECT_EQ(w.data_size, 2 * done);
  EXPECT_EQ(w.samples, saw(done));
}

// exit() with the recording and the trace open: the recording's header tells
// all its sound, and the trace holds every write, in whole lines.
TEST_F(Recording, AnExitFromInsideALibraryLeavesBothFilesWhole) {
  const std::string wav = file("rec.wav"), trace = file("trace.txt");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pc::VirtualClock clock;
    pc::PortBus bus(clock);
    bus.trace_to(std::make_unique<pc::TraceFile>(trace));
    pc::WavRecorder recorder(wav);
    const auto s = saw(kRate / 2);
    recorder.consume(0, s.data(), s.size());
    for (int i = 0; i < 1000; ++i) bus.out(0x388, static_cast<std::uint8_t>(i));
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const probe::Wav w = probe::read_wav(wav);
  EXPECT_EQ(w.data_size, 2 * (kRate / 2));
  EXPECT_EQ(w.samples, saw(kRate / 2));
  const std::string text = read(trace);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
  EXPECT_EQ(text.substr(0, 9), "1 388 00\n");
}

// Trace lines reach the file a second of device time after they were made
// at the latest, also when no more writes follow.
TEST_F(Recording, TraceLinesReachTheFileWithinASecond) {
  pc::TraceFile trace(file("trace.txt"));
  trace.write(0, 0x388, 0xBD);
  trace.serve(pc::kSecond);
  EXPECT_EQ(read(file("trace.txt")), "0 388 BD\n");
}

}  // namespace
