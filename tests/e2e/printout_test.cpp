// The graph printout as its user starts it, from F6 or the graph window's
// "P" button, with the printer ports sent to files or rendered pages: the
// byte stream against the screen it was printed from, stopping it with
// Esc, keys pressed meanwhile, the port choice, when nothing prints; and
// the graph title typed into its own window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "host/page_png.h"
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
// file's directory is not there) gets none, so no byte fails; one that
// reports ready but fails every byte (a full device) gets them all.
TEST(Printout, PrinterNotReadyAtTheStartGetsNothing) {
  struct Case {
    const char* destination;
    bool sent;
  };
  const Case cases[] = {{"no-such-dir/lpt1.bin", false}, {"/dev/full", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + keys("F6", 100) + "shot after.png\n",
                       {"--lpt1", c.destination});
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(run.result().err.find("printer") != std::string::npos, c.sent) << run.result().err;
    EXPECT_EQ(e2e::frame_shown(run.shot("after.png"), kGraphWindow, "Graph"), "");
  }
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
  host::PageImage page;
  ASSERT_EQ(host::read_page_png(run.file("page.png"), page), "");
  EXPECT_FALSE(exists(run.file("page-2.png"))) << "one printout, one page";
  ASSERT_EQ(page.width, 1836);
  ASSERT_EQ(page.height, 2376);

  host::PageImage want;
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
