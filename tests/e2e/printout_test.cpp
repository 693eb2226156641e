// The graph printout as its user starts it, from F6 or the graph window's
// "P" button, with the printer ports sent to files or rendered pages: the
// byte stream against the screen it was printed from, stopping it with
// Esc, keys pressed meanwhile, the port choice, when nothing prints; and
// the graph title typed into its own window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/page_png.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "port_trace.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using e2e::click;
using e2e::drag;
using e2e::kAfterTitle;
using e2e::keys;

constexpr e2e::Rect kGraphWindow{0, 0, 639, 335};
constexpr int kLines = 74, kMargin = 65, kRows = 335;
constexpr std::size_t kLineBytes = 4 + 400 + 2;
const Bytes kStart = {0x1B, 0x40, 0x0D, 0x1B, 0x33, 0x16, 0x1B, 0x55, 0x01, 0x0A,
                      0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A};
const Bytes kEnd = {0x1B, 0x40, 0x0C};

const std::string kOpenGraph = keys("F9", 300);
const std::string kPrintButton = click(11, 28 + 60);
const std::string kTitleButton = click(11, 28 + 20);

bool prints(int colour) {
  return colour == 4 || colour >= 9;
}

// Print line k's top needle is screen column 609 - 8k, its bottom needle
// seven columns to the left; its column bytes run down the screen's rows.
Bytes line_of(const pc::ComposedFrame& screen, int k) {
  Bytes line = {0x1B, 0x4B, 0x90, 0x01};
  line.insert(line.end(), kMargin, 0x00);
  for (int y = 0; y < kRows; ++y) {
    int b = 0;
    for (int i = 0; i < 8; ++i)
      b = b << 1 | (prints(e2e::pixel(screen, 609 - 8 * k - i, y)) ? 1 : 0);
    line.push_back(static_cast<std::uint8_t>(b));
  }
  line.insert(line.end(), {0x0D, 0x0A});
  return line;
}

// The printout of `screen` stopped after `lines` print lines.
Bytes printout_of(const pc::ComposedFrame& screen, int lines = kLines) {
  Bytes b = kStart;
  for (int k = 0; k < lines; ++k) {
    const Bytes line = line_of(screen, k);
    b.insert(b.end(), line.begin(), line.end());
  }
  b.insert(b.end(), kEnd.begin(), kEnd.end());
  return b;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::string> kToFile = {"--lpt1", "lpt1.bin"};

TEST(Printout, StreamIsTheGraphWindowTurnedAQuarterTurn) {
  struct Case {
    const char* what;
    std::string start;
  };
  const Case cases[] = {{"F6", keys("F6", 100)}, {"the P button", kPrintButton}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + "shot graph.png\n" + c.start, kToFile);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const Bytes printed = read_bytes(run.file("lpt1.bin"));
    EXPECT_EQ(printed.size(), kStart.size() + kLines * kLineBytes + kEnd.size());
    EXPECT_EQ(printed, printout_of(run.shot("graph.png")));
  }
}

// Keys pressed while it prints are taken between print lines: Esc ends the
// page after the line it came in, any other key is dropped.
TEST(Printout, EscEndsThePageAfterTheLineItCameIn) {
  struct Case {
    const char* typed;
    int lines;
  };
  const Case cases[] = {{"Esc", 1}, {"x y Esc", 3}, {"x", kLines}, {"Esc Esc", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Typed with no time between: they wait in the key buffer while the
    // lines go out.
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + "shot graph.png\n" + keys("F6", 0) +
                           keys(c.typed, 0) + "wait 300\n",
                       kToFile);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(read_bytes(run.file("lpt1.bin")), printout_of(run.shot("graph.png"), c.lines));
  }
}

// "2" sets the multiplier (block 3); pressed while printing it never
// reaches the keyboard commands.
TEST(Printout, KeyPressedWhilePrintingIsNoCommand) {
  struct Case {
    const char* what;
    std::string script;
    int block;
  };
  const Case cases[] = {
      {"while printing", keys("F6", 0) + keys("2", 300), 2},
      {"without printing", keys("2", 300), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + c.script,
                       {"--lpt1", "lpt1.bin", "--trace-ports", "trace.txt"});
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(probe::voice1(probe::read_trace(run.file("trace.txt"))).block, c.block);
  }
}

TEST(Printout, ArgumentChoosesThePort) {
  struct Case {
    std::vector<std::string> argument;
    const char* gets;
    const char* not_touched;
  };
  const Case cases[] = {
      {{}, "lpt1.bin", "lpt2.bin"},
      {{"1"}, "lpt1.bin", "lpt2.bin"},
      {{"2"}, "lpt2.bin", "lpt1.bin"},
      // A negative number is the argument, not an option: it is neither 2
      // nor anything the program knows, so the first port prints.
      {{"-1"}, "lpt1.bin", "lpt2.bin"},
      {{"-2"}, "lpt1.bin", "lpt2.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.empty() ? "no argument" : c.argument[0]);
    std::vector<std::string> args = c.argument;
    args.insert(args.end(), {"--lpt1", "lpt1.bin", "--lpt2", "lpt2.bin"});
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + "shot graph.png\n" + keys("F6", 100), args);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(read_bytes(run.file(c.gets)), printout_of(run.shot("graph.png")));
    EXPECT_FALSE(exists(run.file(c.not_touched)));
  }
}

// Only the graph window in front at its start-up place and size prints;
// otherwise F6 does nothing, and says nothing.
TEST(Printout, NothingPrintsUnlessTheGraphWindowIsInFrontWhereItStarted) {
  struct Case {
    const char* what;
    std::string before;
    bool prints;
  };
  const Case cases[] = {
      {"the main frame in front", "", false},
      {"the graph window moved down", kOpenGraph + drag(300, 10, 300, 110), false},
      {"the graph window made taller", kOpenGraph + drag(635, 331, 635, 431), false},
      {"the pcx filename window in front", kOpenGraph + keys("Alt-P", 100), false},
      {"the graph title window in front", kOpenGraph + kTitleButton, false},
      {"the graph window closed again", kOpenGraph + keys("Esc", 100), false},
      {"the graph window moved and back",
       kOpenGraph + drag(300, 10, 300, 110) + drag(300, 110, 300, 10), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ScriptRun run(kAfterTitle + c.before + keys("F6", 100), kToFile);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(exists(run.file("lpt1.bin")), c.prints);
    EXPECT_EQ(run.result().err, "");
  }
}

// The status test at the start: a printer that cannot take a byte (its
// file's folder is not there, a FIFO nothing reads) gets none, so no byte
// fails, and one line at the start said why; one that reports ready but
// fails every byte (a full device) gets them, and one line says so.
TEST(Printout, PrinterNotReadyAtTheStartGetsNothing) {
  e2e::TempDir elsewhere;
  const std::string fifo = elsewhere.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string destination;
    std::string err;
  };
  const Case cases[] = {
      {"no-such-dir/lpt1.bin",
       "sonovia: --lpt1 no-such-dir/lpt1.bin: cannot write in no-such-dir: No such file or "
       "directory; the printer reads as not ready\n"},
      {fifo, "sonovia: --lpt1 " + fifo + ": nothing reads it; the printer reads as not ready\n"},
      {"/dev/full", "sonovia: printer /dev/full: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + keys("F6", 100) + "shot after.png\n",
                       {"--lpt1", c.destination});
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(run.result().err, c.err);
    EXPECT_EQ(e2e::frame_shown(run.shot("after.png"), kGraphWindow, "Graph"), "");
  }
}

// What can never be a printer is refused at the start with one line and
// status 2, as a bad queue name is.
TEST(Printout, WhatCanNeverBeAPrinterIsRefusedAtTheStart) {
  struct Case {
    const char* destination;
    const char* err;
  };
  const Case cases[] = {
      {".", "sonovia: --lpt1 .: a directory, not a file, a FIFO or a character device\n"},
      {"lp:-x",
       "sonovia: --lpt1 lp:-x: \"-x\" is not a print queue name (letters, digits, _ . @ -, not "
       "starting with -)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + keys("F6", 100), {"--lpt1", c.destination});
    EXPECT_EQ(run.result().status, 2);
    EXPECT_EQ(run.result().err, c.err);
  }
}

// A FIFO whose reader, the test, reads nothing until it drains it; it holds
// capacity() bytes.
class StuckFifo {
 public:
  explicit StuckFifo(const std::string& path) : path_(path) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int size = fcntl(fd_, F_SETPIPE_SZ, 4096);
    EXPECT_GT(size, 0);
    capacity_ = static_cast<std::size_t>(size);
  }
  StuckFifo(const StuckFifo&) = delete;
  StuckFifo& operator=(const StuckFifo&) = delete;
  ~StuckFifo() { close(fd_); }

  const std::string& path() const { return path_; }
  std::size_t capacity() const { return capacity_; }
  std::size_t waiting() const {
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 ? static_cast<std::size_t>(n) : 0;
  }
  Bytes drain() {
    Bytes got;
    std::uint8_t buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) got.insert(got.end(), buffer, buffer + n);
    return got;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t capacity_ = 0;
};

// The program headless in `dir` on `script`, with `args` and a fake `lp`
// from `dir` first on PATH.
e2e::RunResult run_in(const e2e::TempDir& dir, const std::string& script,
                      const std::vector<std::string>& args) {
  dir.write("script.txt", script);
  std::vector<std::string> all{"--headless", "--script", "script.txt"};
  all.insert(all.end(), args.begin(), args.end());
  e2e::RunOptions o;
  o.dir = dir.path();
  const char* path = std::getenv("PATH");
  o.set_env = {{"PATH", dir.path() + ":" + (path ? path : "/usr/bin:/bin")}};
  return e2e::run(all, o);
}

// A fake `lp` in `dir`: it leaves its process id in call$n, $n the number of
// times it ran before, then runs `body` with its folder in $d.
void fake_lp(const e2e::TempDir& dir, const std::string& body) {
  dir.write("lp",
            "#!/bin/sh\nd=$(dirname \"$0\")\nn=$(ls \"$d\" | grep -c '^call')\n"
            "echo $$ > \"$d/call$n\"\n" +
                body);
  chmod(dir.file("lp").c_str(), 0700);
}

pc::ComposedFrame shot_in(const e2e::TempDir& dir, const std::string& name) {
  pc::ComposedFrame f;
  EXPECT_EQ(e2e::read_shot(dir.file(name), f), "") << name;
  return f;
}

// A printer that takes no byte for five seconds is not ready: that printout
// ends at once, the program goes on, and the next printout's status test
// finds it not ready while it still takes nothing.
TEST(Printout, AFifoThatTakesNoDataTimesOutAndTheProgramGoesOn) {
  e2e::TempDir dir;
  StuckFifo fifo(dir.file("fifo"));
  const e2e::RunResult r = run_in(dir,
                                  kAfterTitle + kOpenGraph + "shot graph.png\n" + keys("F6", 100) +
                                      "wait 6000\nshot after.png\n" + keys("F6", 100),
                                  {"--lpt1", fifo.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "sonovia: printer " + fifo.path() +
                       ": took no data for 5 s; the rest of the printout is dropped\n");
  EXPECT_EQ(e2e::frame_shown(shot_in(dir, "after.png"), kGraphWindow, "Graph"), "");
  const Bytes whole = printout_of(shot_in(dir, "graph.png"));
  ASSERT_GT(whole.size(), fifo.capacity());
  EXPECT_EQ(fifo.drain(), Bytes(whole.begin(), whole.begin() + fifo.capacity()));
}

// A print command that never reads its job is stopped at the time-out.
TEST(Printout, APrintCommandThatTakesNoDataIsStoppedAndTheProgramGoesOn) {
  e2e::TempDir dir;
  fake_lp(dir, "exec sleep 60\n");
  const e2e::RunResult r =
      run_in(dir, kAfterTitle + kOpenGraph + keys("F6", 100) + "wait 6000\nshot after.png\n",
             {"--lpt1", "lp:office"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "sonovia: printer lp:office: lp took no data for 5 s; the rest of the printout is "
            "dropped\n");
  EXPECT_EQ(e2e::frame_shown(shot_in(dir, "after.png"), kGraphWindow, "Graph"), "");
  std::ifstream call(dir.file("call0"));
  pid_t lp = 0;
  ASSERT_TRUE(call >> lp);
  EXPECT_NE(kill(lp, 0), 0) << "lp was stopped";
}

// SIGTERM ends a program whose printer takes no data, as it ends any other.
TEST(Printout, TerminateEndsAProgramWaitingForItsPrinter) {
  e2e::TempDir dir;
  StuckFifo fifo(dir.file("fifo"));
  std::string script = kAfterTitle + kOpenGraph + keys("F6", 100);
  for (int i = 0; i < 10; ++i) script += "wait 86400000\n";
  dir.write("script.txt", script);
  e2e::RunOptions o;
  o.dir = dir.path();
  e2e::Background program({"--headless", "--script", "script.txt", "--lpt1", fifo.path()}, o);
  ASSERT_TRUE(program.wait_until("the printout to fill the FIFO",
                                 [&] { return fifo.waiting() >= fifo.capacity(); }));
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait_for(e2e::kPatience), 0);
}

// A print command that fails runs once for its printout, and one line says
// so; the next printout is a job of its own. While a printout waits for lp
// (a shell script, slow to start on a loaded machine) device time passes as
// the wall clock's: a minute after each F6 lets it end before the next key
// or the script's end, and passes at once in the idle program after it.
TEST(Printout, AFailingPrintCommandRunsOnceAPrintout) {
  e2e::TempDir dir;
  fake_lp(dir,
          "if [ $n = 0 ]; then echo 'lp: no such queue' >&2; exit 1; fi\n"
          "cat > \"$d/job$n\"\n");
  const e2e::RunResult r = run_in(
      dir, kAfterTitle + kOpenGraph + "shot graph.png\n" + keys("F6", 60000) + keys("F6", 60000),
      {"--lpt1", "lp:office"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "lp: no such queue\nsonovia: printer lp:office: lp failed (status 1)\n");
  EXPECT_FALSE(exists(dir.file("call2"))) << "lp ran once a printout";
  EXPECT_EQ(read_bytes(dir.file("job1")), printout_of(shot_in(dir, "graph.png")));
}

// The first page replaces FILE.png as asked; a later one never overwrites a
// numbered page that is there.
TEST(Printout, PageImagesNeverOverwriteANumberedPage) {
  e2e::TempDir dir;
  dir.write("page.png", "old");
  dir.write("page-2.png", "keep");
  const e2e::RunResult r = run_in(dir, kAfterTitle + kOpenGraph + keys("F6", 100) + keys("F6", 100),
                                  {"--lpt1", "page.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  base::PageImage page;
  EXPECT_EQ(base::read_page_png(dir.file("page.png"), page), "");
  EXPECT_EQ(read_bytes(dir.file("page-2.png")), Bytes({'k', 'e', 'e', 'p'}));
  EXPECT_EQ(base::read_page_png(dir.file("page-3.png"), page), "");
  EXPECT_FALSE(exists(dir.file("page-4.png")));
}

// The "graph title text" window's field: the title gets one blank before
// the typed text, shows at once, and prints with the graph.
TEST(GraphTitle, TypedTitleGetsOneBlankInFrontAndPrints) {
  e2e::ScriptRun run(kAfterTitle + kOpenGraph + kTitleButton + click(25, 46) +
                         "type Run 5\nmouse 320 420\nwait 40\nkey Enter\nwait 300\n" +
                         "shot titled.png\n" + keys("F6", 100),
                     kToFile);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& titled = run.shot("titled.png");
  EXPECT_EQ(e2e::frame_shown(titled, kGraphWindow, " Run 5"), "");
  EXPECT_NE(e2e::frame_shown(titled, kGraphWindow, "Run 5"), "") << "centred with its blank";
  EXPECT_EQ(read_bytes(run.file("lpt1.bin")), printout_of(titled));
}

// A rendered page at 216 dots per inch: ten line feeds of 22/216 inch down,
// each print line 22 dots below the last, a needle 3 dots high and wide;
// a column 1/60 inch (3.6 dots) wide, the picture after 65 blank columns.
// So screen pixel (x, y) inks the 3 x 3 dots from page column
// (65 + y) * 3.6, row 220 + 22 * ((609 - x) / 8) + 3 * ((609 - x) % 8).
TEST(Printout, PageImageShowsTheGraphTurnedAQuarterTurn) {
  e2e::ScriptRun run(kAfterTitle + kOpenGraph + "shot graph.png\n" + keys("F6", 100),
                     {"--lpt1", "page.png"});
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  base::PageImage page;
  ASSERT_EQ(base::read_page_png(run.file("page.png"), page), "");
  EXPECT_FALSE(exists(run.file("page-2.png"))) << "one printout, one page";
  ASSERT_EQ(page.width, 1836);
  ASSERT_EQ(page.height, 2376);

  base::PageImage want;
  want.resize(page.width, page.height);
  const pc::ComposedFrame& screen = run.shot("graph.png");
  int dots = 0;
  for (int x = 18; x <= 609; ++x) {
    for (int y = 0; y < kRows; ++y) {
      if (!prints(e2e::pixel(screen, x, y))) continue;
      ++dots;
      const int left = (kMargin + y) * 18 / 5;
      const int top = 220 + 22 * ((609 - x) / 8) + 3 * ((609 - x) % 8);
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) want.set(left + dx, top + dy);
    }
  }
  ASSERT_GT(dots, 1000) << "the graph has its bright grid and axes";
  int wrong = 0;
  std::string first;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.ink(x, y) == want.ink(x, y)) continue;
      if (wrong++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")" +
                (page.ink(x, y) ? " inked" : " blank");
    }
  }
  EXPECT_EQ(wrong, 0) << "first at " << first;
}

}  // namespace
