// Runs that meet the limits of the machine they run on: a file size limit
// (writes past it fail with EFBIG), a disk that fills up, too little memory.
// A file that cannot be written is told once, as one line naming the option
// and the file; the file keeps what it holds whole; the run goes on to its
// end and ends with status 1. Too little memory is one line and status 1.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "audio_probe.h"
#include "e2e/run.h"

namespace {

// The run's own files, with script.txt holding `script`.
e2e::RunResult run_in(const e2e::TempDir& dir, const std::string& script,
                      const std::vector<std::string>& extra, e2e::RunOptions o = {}) {
  dir.write("script.txt", script);
  std::vector<std::string> args{"--headless", "--script", "script.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  o.dir = dir.path();
  return e2e::run(args, o);
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// The header tells exactly what the recording holds, and it holds sound.
void expect_whole_recording(const std::string& path) {
  const probe::Wav w = probe::read_wav(path);
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  EXPECT_EQ(w.data_size + 44, bytes) << "the header tells what is there";
  EXPECT_EQ(w.riff_size + 8, bytes);
  EXPECT_GT(w.data_size, 0u);
}

// Lines "time port value" only, the last one ended.
void expect_whole_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the trace ends inside a line";
  unsigned long long t = 0;
  unsigned port = 0, value = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    EXPECT_EQ(std::sscanf(line.c_str(), "%llu %x %x", &t, &port, &value), 3) << line;
}

// A limit on file sizes: the file that reaches it stops there, whole; the
// run's other files are written on, and the run ends with status 1.
TEST(FileSizeLimit, TheFileThatReachesItStopsWholeAndTheRunFailsAtItsEnd) {
  const struct Case {
    const char* name;
    rlim_t limit;
    std::vector<std::string> options;
    std::string script;
    std::string says;
  } cases[] = {
      // Half a second of sound, then a screenshot (smaller than that).
      {"recording",
       100'000,
       {"--record", "rec.wav"},
       "wait 3000\nshot after.png\n",
       "sonovia: --record rec.wav: File too large\n"},
      // The title screen's port writes are more than this.
      {"trace",
       4'000,
       {"--trace-ports", "trace.txt"},
       "wait 3000\n",
       "sonovia: --trace-ports trace.txt: File too large\n"},
      // The title screen's picture is more than this.
      {"shot",
       1'000,
       {},
       "wait 100\nshot a.png\nwait 100\n",
       "sonovia: shot a.png: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    e2e::RunOptions o;
    o.limits = {{RLIMIT_FSIZE, c.limit}};
    const e2e::RunResult r = run_in(dir, c.script, c.options, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, c.says);
    const std::string name = c.name;
    if (name == "recording") {
      expect_whole_recording(dir.file("rec.wav"));
      pc::ComposedFrame f;
      EXPECT_EQ(e2e::read_shot(dir.file("after.png"), f), "") << "the run went on";
    } else if (name == "trace") {
      expect_whole_lines(dir.file("trace.txt"));
    } else {
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"script.txt"})
          << "no part of a picture under its name or another";
    }
  }
}

// A tmpfs of 64 KiB, mounted for the test's lifetime.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    std::filesystem::create_directory(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0)
      why_not_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (why_not_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string path_, why_not_;
};

// A disk that fills up, for real: the recording stops whole where the disk
// is full; the screenshot beside it, on another disk, is written on.
TEST(FullDisk, TheRecordingStopsWholeAndTheRunFailsAtItsEnd) {
  e2e::TempDir dir;
  const SmallDisk disk(dir.file("full"));
  if (!disk.why_not().empty())
    GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << disk.why_not();
  const e2e::RunResult r = run_in(dir, "wait 3000\nshot after.png\n", {"--record", "full/rec.wav"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "sonovia: --record full/rec.wav: " + std::string(std::strerror(ENOSPC)) + "\n");
  expect_whole_recording(dir.file("full/rec.wav"));
  pc::ComposedFrame f;
  EXPECT_EQ(e2e::read_shot(dir.file("after.png"), f), "") << "the run went on";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kMiB = 1 << 20;

// A far heap larger than the address space allowed: the machine cannot be
// built.
TEST(OutOfMemory, AHeapLargerThanTheAddressSpaceIsOneLineAndStatusOne) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  e2e::TempDir dir;
  e2e::RunOptions o;
  o.limits = {{RLIMIT_AS, 256 * kMiB}};
  const e2e::RunResult r = run_in(dir, "wait 100\n", {"--heap", "1073741824"}, o);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "sonovia: out of memory\n");
}

// The smallest address space limit, in steps of 2 MiB, that the program
// starts under: its libraries load and set themselves up before its main,
// and some of them crash when they cannot.
rlim_t smallest_start_mib() {
  for (rlim_t mib = 8; mib <= 256; mib += 2) {
    e2e::RunOptions o;
    o.limits = {{RLIMIT_AS, mib * kMiB}};
    if (e2e::run({"--version"}, o).status == 0) return mib;
  }
  return 0;
}

// However little memory there is once the program has started, it ends by
// itself: with status 0, or with status 1 and its own message, never an
// abort or a crash.
TEST(OutOfMemory, AnyAddressSpaceLimitEndsTheRunWithItsOwnStatus) {
  if (kSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
  const rlim_t from = smallest_start_mib();
  ASSERT_GT(from, 0u) << "the program does not start under 256 MiB";
  int out_of_memory = 0;
  for (rlim_t mib = from; mib <= from + 40; mib += 2) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    e2e::TempDir dir;
    e2e::RunOptions o;
    o.limits = {{RLIMIT_AS, mib * kMiB}};
    const e2e::RunResult r = run_in(dir, "wait 3000\nshot a.png\n", {}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    if (r.status == 1) {
      EXPECT_EQ(r.err.substr(0, 9), "sonovia: ") << r.err;
    }
    out_of_memory += r.err == "sonovia: out of memory\n";
  }
  EXPECT_GT(out_of_memory, 0) << "no limit was low enough";
}

}  // namespace
