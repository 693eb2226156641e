// The BIOS printer service and its destinations: raw bytes to a file, print
// jobs to a queue's lp, page images rendered from the ESC/P stream.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/page_png.h"
#include "base/script.h"
#include "pc/bios/bios_printer.h"
#include "pc/machine/machine.h"
#include "pc/printer/print_queue.h"
#include "pc/printer/printers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kReady = 0x90;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void send(const Bytes& bytes, int port = 0) {
  for (std::uint8_t b : bytes) EXPECT_EQ(pc::bios_printer(0x00, b, port), kReady);
}

// One band of single-density bit image: ESC K n1 n2, then the columns.
Bytes band(const Bytes& columns) {
  Bytes b{0x1B, 'K', static_cast<std::uint8_t>(columns.size() & 0xFF),
          static_cast<std::uint8_t>(columns.size() >> 8)};
  b.insert(b.end(), columns.begin(), columns.end());
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kInit{0x1B, '@'};
const Bytes kSpacing22{0x0D, 0x1B, '3', 22};
const Bytes kCrLf{0x0D, 0x0A};
const Bytes kEnd{0x1B, '@', 0x0C};

constexpr std::uint8_t kNotReady = pc::Printers::kError;
constexpr std::uint8_t kTimedOut = pc::Printers::kTimedOut;

// What `f` wrote on standard error.
std::string stderr_of(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// A FIFO whose reader, the test, takes nothing until it drains it; it holds
// capacity() bytes.
class StuckFifo {
 public:
  explicit StuckFifo(const fs::path& path) : path_(path.string()) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int size = fcntl(fd_, F_SETPIPE_SZ, 4096);
    EXPECT_GT(size, 0) << std::strerror(errno);
    capacity_ = static_cast<std::size_t>(size);
  }
  StuckFifo(const StuckFifo&) = delete;
  StuckFifo& operator=(const StuckFifo&) = delete;
  ~StuckFifo() { close_reader(); }

  void close_reader() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void open_reader() { fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

  const std::string& path() const { return path_; }
  std::size_t capacity() const { return capacity_; }
  // What waits in it.
  std::string drain() {
    std::string got;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<std::size_t>(n));
    return got;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t capacity_ = 0;
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sonovia-printer-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(PrinterTest, AFileGetsTheBytesExactlyAsSent) {
  pc::MachineConfig config;
  config.lpt[0] = (dir_ / "lpt1.prn").string();
  config.lpt[1] = (dir_ / "lpt2.prn").string();
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(all + all, 0);
    send({'2'}, 1);
    EXPECT_EQ(read_file(dir_ / "lpt1.prn").size(), 512u) << "written as they come";
  }
  const std::string written = read_file(dir_ / "lpt1.prn");
  EXPECT_EQ(Bytes(written.begin(), written.end()), all + all);
  EXPECT_EQ(read_file(dir_ / "lpt2.prn"), "2");
}

TEST_F(PrinterTest, AnUnusableDestinationReportsAnError) {
  pc::MachineConfig config;
  config.lpt[0] = (dir_ / "missing" / "lpt1.prn").string();
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  const std::uint8_t status = pc::bios_printer(0x02, 0, 0);
  EXPECT_FALSE(status & pc::kPrinterNotBusy);
  EXPECT_TRUE(status & pc::kPrinterIoError);
  EXPECT_FALSE(pc::bios_printer(0x00, 'x', 0) & pc::kPrinterNotBusy);
  EXPECT_FALSE(pc::bios_printer(0x02, 0, 2) & pc::kPrinterNotBusy) << "there is no LPT3";
}

TEST(PrintQueueTest, QueueNamesCannotChangeTheCommand) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"office", true},
      {"laser-2.main_x", true},
      {"queue@printhost", true},
      {"", false},
      {"-d", false},
      {"-oraw", false},
      {"a b", false},
      {"a;rm -rf x", false},
      {"q$(id)", false},
      {"q`id`", false},
      {"a/b", false},
      {"q\n", false},
      {"\xC3\xA9t\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::valid_queue_name(c.name), c.valid) << c.name;

  pc::MachineConfig config;
  config.lpt[1] = "lp:-oraw";
  try {
    pc::Machine m(config);
    FAIL() << "a bad queue name was taken";
  } catch (const pc::ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("--lpt2"), std::string::npos) << e.what();
  }
}

// A fake `lp` first on PATH: it keeps its arguments and each job it reads.
class FakeLpTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    fake_lp(
        "printf '%s\\n' \"$@\" > \"$d/args\"\n"
        "cat > \"$d/job$n\"\n");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  // The fake runs `body` with its folder in $d and, in $n, the number of
  // times it ran before; each run leaves its process id in call$n.
  void fake_lp(const std::string& body) {
    const fs::path lp = dir_ / "lp";
    std::ofstream(lp) << "#!/bin/sh\n"
                         "d=$(dirname \"$0\")\n"
                         "n=$(ls \"$d\" | grep -c '^call')\n"
                         "echo $$ > \"$d/call$n\"\n"
                      << body;
    fs::permissions(lp, fs::perms::owner_all);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    PrinterTest::TearDown();
  }
  std::string old_path_;
};

TEST_F(FakeLpTest, EachPrintoutIsOneJobForTheQueue) {
  pc::MachineConfig config;
  config.lpt[0] = "lp:office";
  // Bit-image data that holds ESC @ FF does not end the printout.
  const Bytes first = kInit + kSpacing22 + band({0x1B, 0x40, 0x0C, 0x81}) + kCrLf + kEnd;
  const Bytes second = kInit + Bytes{'h', 'i'} + kCrLf + kEnd;
  {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(first);
    EXPECT_TRUE(fs::exists(dir_ / "job0")) << "the job went when the printout ended";
    EXPECT_FALSE(fs::exists(dir_ / "job1"));
    send(second);
    send(kInit + Bytes{'x'});  // unfinished: sent when the run ends
  }
  EXPECT_EQ(read_file(dir_ / "args"), "-d\noffice\n");
  EXPECT_EQ(read_file(dir_ / "job0"), std::string(first.begin(), first.end()));
  EXPECT_EQ(read_file(dir_ / "job1"), std::string(second.begin(), second.end()));
  EXPECT_EQ(read_file(dir_ / "job2"), "\x1b@x");
}

TEST_F(FakeLpTest, WithoutLpTheQueueIsNotReady) {
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  pc::MachineConfig config;
  config.lpt[0] = "lp:office";
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  EXPECT_EQ(pc::bios_printer(0x02, 0, 0), pc::kPrinterIoError | pc::kPrinterTimeout);
}

base::PageImage read_page(const fs::path& p) {
  base::PageImage page;
  EXPECT_EQ(base::read_page_png(p.string(), page), "") << p;
  return page;
}

bool ink(const base::PageImage& page, int x, int y) {
  return page.ink(x, y);
}

TEST_F(PrinterTest, APageImageShowsTheDotsOfTheBitImage) {
  pc::MachineConfig config;
  config.lpt[0] = (dir_ / "graph.png").string();
  {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    // Column 0: top needle; column 1: bottom needle; column 2: all eight.
    send(kInit + kSpacing22 + band({0x80, 0x01, 0xFF}) + kCrLf + band({0x00, 0x00, 0x00, 0x80}) +
         kCrLf + kEnd);
    EXPECT_TRUE(fs::exists(dir_ / "graph.png")) << "written at the form feed";
  }
  EXPECT_FALSE(fs::exists(dir_ / "graph-2.png"));
  const base::PageImage page = read_page(dir_ / "graph.png");
  // 8.5 x 11 inches at 216 dots per inch; needles 3 dots apart, columns 3.6.
  ASSERT_EQ(page.width, 1836);
  ASSERT_EQ(page.height, 2376);
  EXPECT_EQ(page.dots_per_inch, 216);
  struct Probe {
    int x, y;
    bool ink;
  };
  const Probe probes[] = {
      {1, 1, true},
      {1, 4, false},
      {1, 22, false},  // column 0: needle 0 only
      {4, 22, true},
      {4, 1, false},  // column 1: needle 7 (rows 21-23)
      {8, 0, true},
      {8, 12, true},
      {8, 23, true},
      {8, 24, false},
      {20, 12, false},
      // The second band, 22/216 inch lower: column 3 (x 10.8) top needle.
      {11, 22, true},
      {11, 25, false},
      {1, 23, false},
      {1000, 1000, false},
  };
  for (const Probe& p : probes) EXPECT_EQ(ink(page, p.x, p.y), p.ink) << p.x << "," << p.y;
}

TEST_F(PrinterTest, TheGraphPrintoutFitsOnePage) {
  pc::MachineConfig config;
  config.lpt[0] = (dir_ / "graph.png").string();
  {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    Bytes stream = kInit + kSpacing22 + Bytes{0x1B, 'U', 1};
    for (int i = 0; i < 10; ++i) stream.push_back(0x0A);
    for (int line = 0; line < 74; ++line) {
      Bytes columns(65, 0x00);
      for (int y = 0; y < 335; ++y) columns.push_back(y == 100 ? 0xFF : 0x00);
      stream = stream + band(columns) + kCrLf;
    }
    send(stream + kEnd);
  }
  EXPECT_FALSE(fs::exists(dir_ / "graph-2.png"));
  const base::PageImage page = read_page(dir_ / "graph.png");
  // Column 165 of every band is inked: at x 165 * 3.6 = 594, from the top
  // margin (10 lines of 22/216 inch) down 74 bands.
  EXPECT_FALSE(ink(page, 595, 219));
  EXPECT_TRUE(ink(page, 595, 220));
  EXPECT_TRUE(ink(page, 595, 220 + 73 * 22 + 23));
  EXPECT_FALSE(ink(page, 595, 220 + 73 * 22 + 24));
  EXPECT_FALSE(ink(page, 599, 500));
}

TEST_F(PrinterTest, NumberedPagesNeverOverwriteAndAnUnendedPageStillComesOut) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  std::ofstream("sonovia-page-001.png") << "keep";
  {
    pc::Machine m;  // the default destination
    pc::CurrentMachine cm(m);
    send(kInit + band({0xFF}) + kCrLf + kEnd);
    send(kInit + band({0x0F}) + kCrLf + kEnd);
    send(kInit + band({0xF0}));  // the run ends before the form feed
  }
  fs::current_path(cwd);
  EXPECT_EQ(read_file(dir_ / "sonovia-page-001.png"), "keep");
  const bool expected_ink[] = {true, false, true};  // pixel (1, 1) of pages 2, 3, 4
  for (int n = 2; n <= 4; ++n) {
    const fs::path p = dir_ / ("sonovia-page-00" + std::to_string(n) + ".png");
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(ink(read_page(p), 1, 1), expected_ink[n - 2]) << p;
  }
  EXPECT_FALSE(fs::exists(dir_ / "sonovia-page-005.png"));
}

TEST_F(PrinterTest, NothingPrintedWritesNoPage) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  {
    pc::Machine m;
    pc::CurrentMachine cm(m);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(kInit);
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A destination that takes no byte for the time-out is a printer that is
// not ready: the byte times out, the rest of the printout goes nowhere at
// once, and the status says not ready until it takes bytes again. Device
// time passes as the wait does.
TEST_F(PrinterTest, AFifoThatTakesNoDataTimesOutAndTheRestOfThePrintoutGoesNowhere) {
  StuckFifo fifo(dir_ / "fifo");
  pc::MachineConfig config;
  config.lpt[0] = fifo.path();
  const std::string err = stderr_of([&] {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    m.printers().set_timeout(300 * pc::kMillisecond);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(Bytes(fifo.capacity(), 'a'));
    const pc::Nanos start = m.clock().now();
    EXPECT_EQ(pc::bios_printer(0x00, 'b', 0), kTimedOut);
    const pc::Nanos waited = m.clock().now() - start;
    EXPECT_GE(waited, 300 * pc::kMillisecond);
    for (std::uint8_t b : Bytes(100, 'c') + kEnd)
      EXPECT_EQ(pc::bios_printer(0x00, b, 0), kTimedOut);
    EXPECT_EQ(m.clock().now() - start, waited) << "the rest went without a wait";
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kNotReady);
    EXPECT_EQ(fifo.drain(), std::string(fifo.capacity(), 'a'));
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady) << "it takes bytes again";
    send(Bytes{'d'} + kEnd);
    EXPECT_EQ(fifo.drain(), "d\x1b@\x0c");
  });
  EXPECT_EQ(err, "sonovia: printer " + fifo.path() +
                     ": took no data for 0.3 s; the rest of the printout is dropped\n");
}

// While it waits, the machine serves: the script's end (as SIGTERM would)
// ends the program during the wait.
TEST_F(PrinterTest, WhileAPrinterTakesNoDataTheMachineServes) {
  StuckFifo fifo(dir_ / "fifo");
  pc::MachineConfig config;
  config.lpt[0] = fifo.path();
  pc::Machine m(config);
  pc::CurrentMachine cm(m);
  m.printers().set_timeout(60 * pc::kSecond);
  std::istringstream script("wait 200\n");
  m.set_script(std::make_unique<base::Script>(base::Script::parse(script)));
  send(Bytes(fifo.capacity(), 'a'));
  EXPECT_THROW(pc::bios_printer(0x00, 'b', 0), pc::ProgramExit);
  EXPECT_LT(m.clock().now(), 60 * pc::kSecond) << "ended during the wait";
}

// A FIFO whose reader goes away fails the byte (no SIGPIPE ends the
// program) and reads as not ready until another reader comes.
TEST_F(PrinterTest, AFifoWhoseReaderWentIsNotReadyUntilAnotherComes) {
  StuckFifo fifo(dir_ / "fifo");
  pc::MachineConfig config;
  config.lpt[0] = fifo.path();
  const std::string err = stderr_of([&] {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    send(Bytes{'a'});
    fifo.close_reader();
    EXPECT_EQ(pc::bios_printer(0x00, 'b', 0), kNotReady);
    for (std::uint8_t b : Bytes{'c'} + kEnd) EXPECT_EQ(pc::bios_printer(0x00, b, 0), kNotReady);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kNotReady);
    fifo.open_reader();
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(Bytes{'d'} + kEnd);
    EXPECT_EQ(fifo.drain(), "d\x1b@\x0c");
  });
  EXPECT_EQ(err, "sonovia: printer " + fifo.path() + ": nothing reads it any more\n");
}

// An lp that never reads its job is stopped at the time-out; the job is not
// printed, the rest of the printout goes nowhere, the next one is a new job.
TEST_F(FakeLpTest, AJobThatTakesNoDataIsStoppedAndTheNextPrintoutIsANewJob) {
  fake_lp(
      "if [ $n = 0 ]; then exec sleep 60; fi\n"
      "cat > \"$d/job$n\"\n");
  pc::MachineConfig config;
  config.lpt[0] = "lp:office";
  const Bytes second = kInit + Bytes{'o', 'k'} + kEnd;
  const std::string err = stderr_of([&] {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    m.printers().set_timeout(300 * pc::kMillisecond);
    // More than the socket to lp holds, sent a byte at a time.
    std::vector<std::uint8_t> statuses;
    for (std::uint8_t b : kInit + Bytes(20000, 'a') + kEnd)
      statuses.push_back(pc::bios_printer(0x00, b, 0));
    const auto first_out = std::find(statuses.begin(), statuses.end(), kTimedOut);
    ASSERT_NE(first_out, statuses.end());
    EXPECT_EQ(std::count(statuses.begin(), first_out, kReady), first_out - statuses.begin());
    EXPECT_EQ(std::count(first_out, statuses.end(), kTimedOut), statuses.end() - first_out);
    const pid_t lp = std::atoi(read_file(dir_ / "call0").c_str());
    ASSERT_GT(lp, 0);
    EXPECT_NE(kill(lp, 0), 0) << "lp is stopped and reaped";
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(second);
  });
  EXPECT_FALSE(fs::exists(dir_ / "job0"));
  EXPECT_EQ(read_file(dir_ / "job1"), std::string(second.begin(), second.end()));
  EXPECT_EQ(err,
            "sonovia: printer lp:office: lp took no data for 0.3 s; the rest of the printout is "
            "dropped\n");
}

// An lp that fails runs once for its printout and is told in one line; the
// rest of that printout is dropped, the next printout is a new job.
TEST_F(FakeLpTest, AFailedJobIsOneRunOfLpAndOneLine) {
  fake_lp(
      "if [ $n = 0 ]; then echo 'lp: no such queue' >&2; exit 1; fi\n"
      "cat > \"$d/job$n\"\n");
  pc::MachineConfig config;
  config.lpt[0] = "lp:office";
  const Bytes first = kInit + Bytes(5000, 'a') + kEnd;
  const Bytes second = kInit + Bytes{'o', 'k'} + kEnd;
  const std::string err = stderr_of([&] {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    std::uint8_t last = 0;
    for (std::uint8_t b : first) last = pc::bios_printer(0x00, b, 0);
    EXPECT_EQ(last, kNotReady);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
    send(second);
  });
  EXPECT_EQ(err, "lp: no such queue\nsonovia: printer lp:office: lp failed (status 1)\n");
  EXPECT_FALSE(fs::exists(dir_ / "call2")) << "lp ran once a printout";
  EXPECT_EQ(read_file(dir_ / "job1"), std::string(second.begin(), second.end()));
}

// What cannot take bytes at the start is told in one line, and reads as not
// ready until it can.
TEST_F(FakeLpTest, ADestinationThatCannotTakeBytesIsToldAtTheStart) {
  const std::string d = dir_.string();
  const fs::path cwd = fs::current_path();
  const std::string on_path = dir_.string() + ":" + old_path_;
  int reader = -1;
  struct Case {
    const char* what;
    std::string lpt1, lpt2;
    std::function<void()> before, fix;  // `fix` makes it ready
    std::vector<int> ports;             // those not ready
    std::string line;                   // <why>: the system's reason, whatever it says
  };
  const Case cases[] = {
      {"a missing folder",
       d + "/missing/lpt1.prn",
       d + "/lpt2.prn",
       {},
       [&] { fs::create_directory(dir_ / "missing"); },
       {0},
       "sonovia: --lpt1 " + d + "/missing/lpt1.prn: cannot write in " + d +
           "/missing: No such file or directory; the printer reads as not ready\n"},
      {"both ports in a missing folder",
       d + "/gone/x.prn",
       d + "/gone/x.prn",
       {},
       [&] { fs::create_directory(dir_ / "gone"); },
       {0, 1},
       "sonovia: --lpt1 and --lpt2 " + d + "/gone/x.prn: cannot write in " + d +
           "/gone: No such file or directory; the printers read as not ready\n"},
      {"a FIFO nothing reads",
       d + "/lpt1.prn",
       d + "/fifo",
       [&] { mkfifo((dir_ / "fifo").c_str(), 0600); },
       [&] { reader = open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); },
       {1},
       "sonovia: --lpt2 " + d + "/fifo: nothing reads it; the printer reads as not ready\n"},
      {"no lp on PATH",
       "lp:office",
       d + "/lpt2.prn",
       [&] { setenv("PATH", (dir_ / "empty").c_str(), 1); },
       [&] { setenv("PATH", on_path.c_str(), 1); },
       {0},
       "sonovia: --lpt1 lp:office: no lp command on PATH; the printer reads as not ready\n"},
      {"a read-only page image",
       d + "/page.png",
       d + "/lpt2.prn",
       [&] {
         std::ofstream(dir_ / "page.png") << "old";
         fs::permissions(dir_ / "page.png", fs::perms::owner_read);
       },
       [&] { fs::permissions(dir_ / "page.png", fs::perms::owner_read | fs::perms::owner_write); },
       {0},
       "sonovia: --lpt1 " + d +
           "/page.png: cannot write it: Permission denied; the printer reads as not ready\n"},
      {"page images in a folder that is gone",
       "",
       "",
       [&] {
         fs::create_directory(dir_ / "here");
         fs::current_path(dir_ / "here");
         fs::remove(dir_ / "here");
       },
       [&] { fs::current_path(dir_); },
       {0, 1},
       "sonovia: --lpt1 and --lpt2: cannot write page images in the current folder: <why>; "
       "the printers read as not ready\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) c.before();
    pc::MachineConfig config;
    config.lpt[0] = c.lpt1;
    config.lpt[1] = c.lpt2;
    const std::string err = stderr_of([&] {
      pc::Machine m(config);
      pc::CurrentMachine cm(m);
      for (int port = 0; port < 2; ++port) {
        const bool unready = std::count(c.ports.begin(), c.ports.end(), port) > 0;
        EXPECT_EQ(pc::bios_printer(0x02, 0, port), unready ? kNotReady : kReady) << port;
      }
      c.fix();
      for (int port = 0; port < 2; ++port) EXPECT_EQ(pc::bios_printer(0x02, 0, port), kReady);
    });
    const std::size_t why = c.line.find("<why>");
    if (why == std::string::npos) {
      EXPECT_EQ(err, c.line);
    } else {
      EXPECT_THAT(err, testing::StartsWith(c.line.substr(0, why)));
      EXPECT_THAT(err, testing::EndsWith(c.line.substr(why + 5)));
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    fs::current_path(cwd);
    setenv("PATH", on_path.c_str(), 1);
    if (reader >= 0) close(reader);
    reader = -1;
  }
}

// Opened without waiting, whatever the path names; what is neither a file,
// a FIFO nor a character device can never be a printer.
TEST_F(PrinterTest, OnlyFilesFifosAndCharacterDevicesAreTaken) {
  const std::string sock = (dir_ / "sock").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir_ / "pages.png");
  struct Case {
    std::string path;
    std::string refusal;
  };
  std::vector<Case> cases = {
      {dir_.string(), "a directory, not a file, a FIFO or a character device"},
      {sock, "a socket, not a file, a FIFO or a character device"},
      {(dir_ / "pages.png").string(), "a directory, not a file for page images"},
  };
  for (const char* disk : {"/dev/loop0", "/dev/sda", "/dev/vda", "/dev/nvme0n1", "/dev/xvda"}) {
    struct stat st {};
    if (stat(disk, &st) == 0 && S_ISBLK(st.st_mode)) {
      cases.push_back({disk, "a block device, not a file, a FIFO or a character device"});
      break;
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pc::MachineConfig config;
    config.lpt[1] = c.path;
    try {
      pc::Machine m(config);
      ADD_FAILURE() << "taken";
    } catch (const pc::ConfigError& e) {
      EXPECT_EQ(std::string(e.what()), "--lpt2 " + c.path + ": " + c.refusal);
    }
  }
  close(listener);

  pc::MachineConfig config;
  config.lpt[1] = "/dev/null";
  const std::string err = stderr_of([&] {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    EXPECT_EQ(pc::bios_printer(0x02, 0, 1), kReady);
    send(kInit + kEnd, 1);
  });
  EXPECT_EQ(err, "");
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// FILE.png's first page replaces it, keeping its permissions; every later
// page is a new file under the next free number.
TEST_F(PrinterTest, NamedPagesReplaceTheFirstAndNeverANumberedOne) {
  std::ofstream(dir_ / "page.png") << "old";
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir_ / "page.png", mode);
  std::ofstream(dir_ / "page-2.png") << "keep";
  pc::MachineConfig config;
  config.lpt[0] = (dir_ / "page.png").string();
  {
    pc::Machine m(config);
    pc::CurrentMachine cm(m);
    for (std::uint8_t column : {0xFF, 0x0F, 0xF0}) send(kInit + band({column}) + kCrLf + kEnd);
  }
  EXPECT_EQ(names_in(dir_),
            (std::vector<std::string>{"page-2.png", "page-3.png", "page-4.png", "page.png"}));
  EXPECT_TRUE(ink(read_page(dir_ / "page.png"), 1, 1));
  EXPECT_EQ(fs::status(dir_ / "page.png").permissions(), mode);
  EXPECT_EQ(read_file(dir_ / "page-2.png"), "keep");
  EXPECT_FALSE(ink(read_page(dir_ / "page-3.png"), 1, 1));
  EXPECT_TRUE(ink(read_page(dir_ / "page-4.png"), 1, 1));
}

// A file size limit stands for a full disk: writes past it fail (and raise
// SIGXFSZ, which must not end the program).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit low{bytes, old_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// A page that cannot be written whole leaves nothing, and what the name held
// stays; the next printout is written when it can be.
TEST_F(PrinterTest, APageImageIsWrittenWholeOrNotAtAll) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  struct Case {
    const char* destination;
    const char* written;
  };
  const Case cases[] = {{"page.png", "page.png"}, {"", "sonovia-page-001.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    fs::remove_all("page.png");
    fs::remove_all("sonovia-page-001.png");
    std::ofstream("page.png") << "old";
    pc::MachineConfig config;
    config.lpt[0] = c.destination;
    const Bytes printout = kInit + band({0xFF}) + kCrLf + kEnd;
    const std::string err = stderr_of([&] {
      pc::Machine m(config);
      pc::CurrentMachine cm(m);
      {
        FileSizeLimit full(256);
        for (std::uint8_t b : printout) pc::bios_printer(0x00, b, 0);
      }
      EXPECT_EQ(read_file("page.png"), "old");
      EXPECT_EQ(names_in("."), std::vector<std::string>{"page.png"});
      EXPECT_EQ(pc::bios_printer(0x02, 0, 0), kReady);
      send(printout);
    });
    EXPECT_EQ(err, "sonovia: printer: " + std::string(c.written) + ": File too large\n");
    EXPECT_TRUE(ink(read_page(c.written), 1, 1));
  }
  fs::current_path(cwd);
}

}  // namespace
