// The real program, headless, driven by scripts: its screens, its exit
// status and its messages.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "e2e/run.h"

namespace {

// Indices into kStartColours, as pixel() returns them, not RGB values: entry 14 is {0xFF, 0xFF,
// 0x55}.
constexpr int kBlack = 0, kBlue = 1, kYellow = 14;

// The display's 16 colours at start.
constexpr std::array<pc::Rgb, 16> kStartColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

int pixel(const pc::ComposedFrame& f, int x, int y) {
  // Pixels lie row by row, so (80, 64) in a frame 640 wide is index 64 * 640 + 80 = 41040. at()
  // throws outside the frame, which fails the test instead of reading past the end.
  return f.indices.at(static_cast<std::size_t>(y) * f.width + x);
}

// The program runs once for the whole suite and the tests only read what it left, so they may run
// in any order. A test that needs another script needs its own run and directory.
class StartUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new e2e::TempDir;
    // The waits add up: the second shot is taken 2700 after the start, not 2600. There is no quit,
    // because the suite also checks that the script's end ends the program.
    result = e2e::run_script(*dir,
                             "wait 100\n"
                             "shot title.png\n"
                             "wait 2600\n"
                             "shot graphics.png\n");
  }
  static void TearDownTestSuite() {
    // The shots are read from this directory by the tests themselves, so it has to last until the
    // final one is done.
    delete dir;
    dir = nullptr;
  }
  static e2e::TempDir* dir;
  static e2e::RunResult result;
};
e2e::TempDir* StartUp::dir = nullptr;
e2e::RunResult StartUp::result;

TEST_F(StartUp, EndsByItselfWithStatusZeroAtTheScriptsEnd) {
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

TEST_F(StartUp, TitleScreenIsABluePanelWithTheTitle) {
  pc::ComposedFrame f;
  // read_shot returns an error text, empty on success. These checks are ASSERTs because the loop
  // below indexes a full 640 x 400 frame.
  ASSERT_EQ(e2e::read_shot(dir->file("title.png"), f), "");
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  EXPECT_EQ(f.colours, kStartColours);
  // The panel: columns 11-70, rows 5-18 are pixels 80..559 x 64..287.
  int blue = 0, yellow = 0, other = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int c = pixel(f, x, y);
      // Character cells are 8 x 16 pixels: column 11 starts at 10 * 8 = 80 and row 18 ends at 18 *
      // 16 - 1 = 287.
      const bool inside = x >= 80 && x <= 559 && y >= 64 && y <= 287;
      if (!inside) {
        if (c != kBlack) ++other;
      } else if (c == kBlue) {
        ++blue;
      } else if (c == kYellow) {
        ++yellow;
      } else {
        ++other;
      }
    }
  }
  EXPECT_EQ(other, 0) << "black around, blue and yellow inside";
  // At least nine tenths of the panel's 107520 pixels, more than 96768, must be blue; the rest is
  // left for the lettering. Multiplying before dividing matters, as 9 / 10 alone is 0 in integers.
  EXPECT_GT(blue, 480 * 224 * 9 / 10);
  EXPECT_GT(yellow, 0);
  // Panel column 22, row 5: screen column 32, row 9 (0-based 31, 8).
  EXPECT_EQ(e2e::text_row(f, 8).substr(31, 14), "Sonovia 1.43  ");
  EXPECT_NE(e2e::text_row(f, 11).find("21-9-1999"), std::string::npos) << e2e::text_row(f, 11);
  // The blanks span the black border (columns 0 to 9) and the panel's own left part (10 to 30).
  EXPECT_EQ(e2e::text_row(f, 8).substr(0, 31), std::string(31, ' '));
}

TEST_F(StartUp, AfterTheTitleComesTheGraphicsScreen) {
  pc::ComposedFrame f;
  ASSERT_EQ(e2e::read_shot(dir->file("graphics.png"), f), "");
  EXPECT_EQ(f.width, 640);
  EXPECT_EQ(f.height, 480);
  EXPECT_EQ(f.colours, kStartColours);
}

TEST(CommandLine, ScriptErrorNamesItsLineAndStopsTheStart) {
  e2e::TempDir dir;
  const e2e::RunResult r = e2e::run_script(dir, "wait 10\n# fine\nfly away\nshot never.png\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fly"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("never.png")));
}

TEST(CommandLine, MissingScriptFileIsRefused) {
  e2e::TempDir dir;
  e2e::RunOptions o;
  o.dir = dir.path();
  const e2e::RunResult r = e2e::run({"--headless", "--script", "nowhere.txt"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nowhere.txt"), std::string::npos) << r.err;
}

TEST(CommandLine, ScriptFromStandardInput) {
  e2e::TempDir dir;
  e2e::RunOptions o;
  o.dir = dir.path();
  o.stdin_text = "wait 50\nshot in.png\nquit\n";
  const e2e::RunResult r = e2e::run({"--headless", "--script", "-"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("in.png")));
}

TEST(CommandLine, BadOptionsGiveStatusTwoAndTheUsage) {
  // The third case ends at --scale to leave its value out. "--input host" is refused here because
  // of --headless; a window run accepts the option.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--headless", "--scale", "9"},
      {"--headless", "--scale"},
      {"--headless", "--output", "speaker"},
      {"--headless", "--heap", "12"},
      {"--headless", "--input", "host"},
      {"--headless", "--input", "sound.mp3"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const e2e::RunResult r = e2e::run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: sonovia"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, HelpListsTheDefaults) {
  const e2e::RunResult r = e2e::run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"usage: sonovia [1|2] [options]", "--headless", "--script FILE",
                           "(default flat)", "(default loopback)", "(default host)",
                           "(default 8388608)", "--fullscreen", "--trace-ports", "--version"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST(CommandLine, VersionPrintsTheVersion) {
  const e2e::RunResult r = e2e::run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sonovia 1.43\n");
}

TEST(CommandLine, NoDisplayPointsAtHeadless) {
  e2e::RunOptions o;
  // SDL_VIDEODRIVER goes as well, since a driver such as "dummy" set there would open a window
  // without a display.
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  o.timeout = std::chrono::seconds(20);
  const e2e::RunResult r = e2e::run({"--output", "none"}, o);
  // Status 1, not 2: the options are valid, but the run cannot start.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(CommandLine, HeadlessWithoutAScriptEndsAtOnce) {
  e2e::RunOptions options;
  // A program that waited for input would be caught here as timed_out instead of hanging the
  // tests.
  options.timeout = std::chrono::milliseconds(20'000);
  const e2e::RunResult r = e2e::run({"--headless"}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
