// The BIOS printer service and its destinations: raw bytes to a file, print
// jobs to a queue's lp, page images rendered from the ESC/P stream.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/page_png.h"
#include "pc/bios/bios_printer.h"
#include "pc/machine/machine.h"
#include "pc/printer/print_queue.h"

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
    const fs::path lp = dir_ / "lp";
    std::ofstream(lp) << "#!/bin/sh\n"
                         "n=$(ls \"$(dirname \"$0\")\" | grep -c '^job')\n"
                         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                         "cat > \"$(dirname \"$0\")/job$n\"\n";
    fs::permissions(lp, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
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

host::PageImage read_page(const fs::path& p) {
  host::PageImage page;
  EXPECT_EQ(host::read_page_png(p.string(), page), "") << p;
  return page;
}

bool ink(const host::PageImage& page, int x, int y) {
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
  const host::PageImage page = read_page(dir_ / "graph.png");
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
  const host::PageImage page = read_page(dir_ / "graph.png");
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

}  // namespace
