// The graph exported as a PCX picture, as its user does it: the graph
// window's "X" button or Alt-P, a name typed into the "pcx filename" field,
// Enter. Checked on the file (read back by ImageMagick as a viewer would),
// on the screen the picture was taken from, and on the port trace for the
// error notice's beeps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "e2e/small_disk.h"
#include "port_trace.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;

constexpr e2e::Rect kGraphWindow{0, 0, 639, 335};
constexpr e2e::Rect kErrorWindow{100, 100, 220, 100};
constexpr int kErrorTitle = 4;  // red on the title bar
// The graph's drawing area on the screen, and the part of it a picture holds.
constexpr int kLeft = 18, kTop = 23, kWidth = 610, kHeight = 311;
constexpr std::size_t kHeaderBytes = 128, kPaletteBytes = 769;

// The file's palette: the screen's colours but for colour 6, which the
// format's table gives as (170, 170, 0) where the screen shows brown.
constexpr std::array<std::array<int, 3>, 16> kFilePalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 170, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

const std::string kOpenGraph = keys("F9", 300);
const std::string kExportButton = click(11, 28 + 120);
// The text field of the "pcx filename" window, at client (0, 20) of (0, 100).
// The pointer leaves the graph before Enter: over the graph, its next move
// would relabel the window at once.
std::string export_as(const std::string& name) {
  return click(25, 146) + "type " + name + "\nmouse 320 420\nwait 40\nkey Enter\nwait 300\n";
}
// A click into the graph relabels the window with the current graph title.
const std::string kRelabel = click(300, 150);

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int le16(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

// ImageMagick, not our own decoder, reads the picture: the RGB rows as a
// viewer shows them; empty when it could not.
struct Rgb {
  int width = 0, height = 0;
  Bytes pixels;
};

std::string convert_tool() {
  return ::access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

Rgb decoded(const std::string& pcx) {
  const std::string ppm = pcx + ".ppm";
  const std::string command = convert_tool() + " '" + pcx + "' '" + ppm + "' 2>/dev/null";
  Rgb image;
  if (std::system(command.c_str()) != 0) return image;
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6" || max != 255) return {};
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  return in ? image : Rgb{};
}

// Empty when the picture shows the screen's drawing area pixel for pixel, in
// the file's colours; else how many pixels differ and the first of them.
std::string differences(const Rgb& picture, const pc::ComposedFrame& screen) {
  if (picture.width != kWidth || picture.height != kHeight)
    return "picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
  int count = 0;
  std::string first;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int colour = e2e::pixel(screen, kLeft + x, kTop + y);
      const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      const auto& want = kFilePalette[static_cast<std::size_t>(colour)];
      if (p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) continue;
      if (count++ == 0) {
        std::ostringstream o;
        o << " first at (" << x << ", " << y << "): screen colour " << colour << ", picture "
          << int{p[0]} << "," << int{p[1]} << "," << int{p[2]};
        first = o.str();
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

// Whether `r`'s title bar carries `title` in the colour `fg` anywhere.
bool titled(const pc::ComposedFrame& f, e2e::Rect r, const std::string& title, int fg) {
  const int count = static_cast<int>(title.size());
  for (int y = r.y; y < r.y + 22; ++y)
    for (int x = r.x; x + 8 * count <= r.x + r.dx; ++x)
      if (e2e::graphics_text(f, x, y, count, fg) == title) return true;
  return false;
}

using probe::error_beeps;

// One session: the graph exported from its "X" button as plot, then from
// Alt-P as Plot2, then a click into the graph relabels its window.
class Export : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new e2e::ScriptRun(kAfterTitle + kOpenGraph + kExportButton + export_as("plot") +
                                 "shot first.png\n" + keys("Alt-P", 100) + export_as("Plot2") +
                                 "shot second.png\n" + kRelabel + "shot relabelled.png\n",
                             {"--trace-ports", "trace.txt"});
  }
  static void TearDownTestSuite() {
    delete run;
    run = nullptr;
  }
  static e2e::ScriptRun* run;
};
e2e::ScriptRun* Export::run = nullptr;

TEST_F(Export, PictureShowsTheGraphsDrawingAreaPixelForPixel) {
  ASSERT_EQ(run->result().status, 0) << run->result().err;
  if (std::system((convert_tool() + " -version >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no ImageMagick to read the picture";
  for (const char* name : {"plot.pcx", "Plot2.pcx"}) {
    SCOPED_TRACE(name);
    const Rgb picture = decoded(run->file(name));
    ASSERT_FALSE(picture.pixels.empty()) << "ImageMagick could not read it";
    EXPECT_EQ(differences(picture, run->shot("first.png")), "");
  }
}

TEST_F(Export, NameIsTakenAsTypedAndNothingIsLeftBeside) {
  EXPECT_TRUE(exists(run->file("plot.pcx")));
  EXPECT_TRUE(exists(run->file("Plot2.pcx")));
  for (const char* other : {"PLOT.PCX", "plot.pcx.part", "Plot2.pcx.part", "PLOT2.PCX"})
    EXPECT_FALSE(exists(run->file(other))) << other;
  EXPECT_EQ(error_beeps(probe::read_trace(run->file("trace.txt"))), 0);
}

TEST_F(Export, HeaderAndTrailingPaletteAreTheFormatsFields) {
  const Bytes f = read_bytes(run->file("plot.pcx"));
  ASSERT_GT(f.size(), kHeaderBytes + kPaletteBytes);
  struct Field {
    const char* name;
    std::size_t at;
    int bytes, value;
  };
  const Field fields[] = {
      {"maker", 0, 1, 10},  {"version", 1, 1, 5}, {"code", 2, 1, 1},   {"bpp", 3, 1, 8},
      {"x1", 4, 2, 0},      {"y1", 6, 2, 0},      {"x2", 8, 2, 609},   {"y2", 10, 2, 310},
      {"hres", 12, 2, 640}, {"vres", 14, 2, 480}, {"vmode", 64, 1, 0}, {"nplanes", 65, 1, 1},
      {"bpl", 66, 2, 610},  {"pal", 68, 2, 2},
  };
  for (const Field& field : fields)
    EXPECT_EQ(field.bytes == 1 ? f[field.at] : le16(f, field.at), field.value) << field.name;
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(f[16 + 3 * c + k], kFilePalette[c][k]) << "header colour " << c;
  for (std::size_t i = 70; i < kHeaderBytes; ++i) EXPECT_EQ(f[i], 0) << "filler at " << i;

  const std::size_t end = f.size() - kPaletteBytes;
  EXPECT_EQ(f[end], 0x0C) << "palette marker";
  for (int entry = 0; entry < 256; ++entry)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(f[end + 1 + 3 * entry + k], kFilePalette[entry % 16][k]) << "entry " << entry;
}

// Readers that decode a row at a time refuse a run that goes on into the
// next row: every run of the picture ends within its row, and the rows hold
// exactly the picture's width.
TEST_F(Export, EveryRunEndsWithinItsRow) {
  const Bytes f = read_bytes(run->file("plot.pcx"));
  ASSERT_GT(f.size(), kHeaderBytes + kPaletteBytes);
  int x = 0, rows = 0, crossing = 0;
  for (std::size_t at = kHeaderBytes; at < f.size() - kPaletteBytes; ++at) {
    int count = 1;
    if ((f[at] & 0xC0) == 0xC0) {
      count = f[at] & 0x3F;
      ++at;
    }
    if (x + count > kWidth) ++crossing;
    x += count;
    while (x >= kWidth) {
      x -= kWidth;
      ++rows;
    }
  }
  EXPECT_EQ(crossing, 0) << "runs that cross a row's end";
  EXPECT_EQ(rows, kHeight);
  EXPECT_EQ(x, 0);
}

// The second picture is the same graph: its file is the first byte for
// byte, so nothing of the first picture's last run reached it.
TEST_F(Export, SecondExportOfTheSameGraphIsTheSameFile) {
  const Bytes first = read_bytes(run->file("plot.pcx"));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(read_bytes(run->file("Plot2.pcx")), first);
}

// The title follows the name, but is shown only when the window is next
// relabelled: the second export shows the first one's name.
TEST_F(Export, TitleShowsTheFileNameAtTheNextRelabelling) {
  EXPECT_EQ(e2e::frame_shown(run->shot("first.png"), kGraphWindow, "Graph"), "");
  EXPECT_EQ(e2e::frame_shown(run->shot("second.png"), kGraphWindow, "plot.pcx"), "");
  EXPECT_EQ(e2e::frame_shown(run->shot("relabelled.png"), kGraphWindow, "Plot2.pcx"), "");
}

// Alt-P works from the main frame too: the export brings the graph window
// forward and the picture is of the graph.
TEST(ExportFromMainFrame, BringsTheGraphForwardFirst) {
  e2e::ScriptRun run(kAfterTitle + keys("Alt-P", 100) + export_as("main") + "shot after.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& after = run.shot("after.png");
  EXPECT_EQ(e2e::frame_shown(after, kGraphWindow, "Graph"), "");
  if (std::system((convert_tool() + " -version >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no ImageMagick to read the picture";
  EXPECT_EQ(differences(decoded(run.file("main.pcx")), after), "");
}

// Names whose file cannot be had: the error notice (its window and two
// beeps at its pitch) and no file under the name; the graph title has the
// new name all the same, and the next export works as if none had failed.
TEST(ExportFailure, ErrorNoticeAndNoFileUnderTheName) {
  const Bytes clean = [] {
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + kExportButton + export_as("plot"));
    return read_bytes(run.file("plot.pcx"));
  }();
  ASSERT_FALSE(clean.empty());

  struct Case {
    const char* what;
    std::string name;
    void (*prepare)(const e2e::TempDir&);
    const char* title;  // after the next relabelling
    const char* kept;   // a file of that name there before, which stays as it was
  };
  const Case cases[] = {
      {"a name of 16 characters is too long", "abcdefghijklmnop", [](const e2e::TempDir&) {},
       "Graph", nullptr},
      {"a directory has the name", "pic",
       [](const e2e::TempDir& d) { ::mkdir(d.file("pic.pcx").c_str(), 0755); }, "pic.pcx", nullptr},
      {"a read-only picture has the name", "pic",
       [](const e2e::TempDir& d) {
         d.write("pic.pcx", "old");
         ::chmod(d.file("pic.pcx").c_str(), 0444);
       },
       "pic.pcx", "old"},
      {"a name in another directory", "none/pic", [](const e2e::TempDir&) {}, "none/pic.pcx",
       nullptr},
      {"a name above the directory", "../pic", [](const e2e::TempDir&) {}, "../pic.pcx", nullptr},
      {"an absolute name", "/pic", [](const e2e::TempDir&) {}, "/pic.pcx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir dir;
    c.prepare(dir);
    const bool absolute_was_there = exists("/pic.pcx");
    const e2e::RunResult r =
        e2e::run_script(dir,
                        kAfterTitle + kOpenGraph + kExportButton + export_as(c.name) +
                            "wait 500\nshot notice.png\n" + "wait 2500\n" + kRelabel +
                            "shot relabelled.png\n" + keys("Alt-P", 100) + export_as("plot"),
                        {"--trace-ports", "trace.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    pc::ComposedFrame notice, relabelled;
    ASSERT_EQ(e2e::read_shot(dir.file("notice.png"), notice), "");
    ASSERT_EQ(e2e::read_shot(dir.file("relabelled.png"), relabelled), "");
    EXPECT_TRUE(titled(notice, kErrorWindow, "error", kErrorTitle));
    EXPECT_EQ(error_beeps(probe::read_trace(dir.file("trace.txt"))), 2);
    const std::string target = c.name[0] == '/' ? c.name + ".pcx" : dir.file(c.name + ".pcx");
    if (c.kept) {
      const std::string text = c.kept;
      EXPECT_EQ(read_bytes(target), Bytes(text.begin(), text.end()));
    } else if (c.name[0] != '/' || !absolute_was_there) {
      EXPECT_FALSE(exists(target) && !std::filesystem::is_directory(target));
    }
    EXPECT_EQ(e2e::frame_shown(relabelled, kGraphWindow, c.title), "");
    EXPECT_EQ(read_bytes(dir.file("plot.pcx")), clean) << "the export after the failed one";
  }
}

// A disk that fills up under the picture: the notice, and no picture, not
// even part of one, under the name or beside it.
TEST(ExportFailure, FullDiskLeavesNoPicture) {
  e2e::SmallDisk disk(8 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  e2e::TempDir elsewhere;
  const e2e::RunResult r = e2e::run_script(
      disk.dir(), kAfterTitle + kOpenGraph + kExportButton + export_as("pic") + "wait 3000\n",
      {"--trace-ports", elsewhere.file("trace.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(error_beeps(probe::read_trace(elsewhere.file("trace.txt"))), 2);
  for (const auto& e : std::filesystem::directory_iterator(disk.dir().path()))
    EXPECT_EQ(e.path().filename(), "script.txt") << "nothing but the script is left";
}

// The longest name that fits the file-name buffer with its extension.
TEST(ExportName, FifteenCharactersAreTaken) {
  e2e::ScriptRun run(kAfterTitle + kOpenGraph + kExportButton + export_as("abcdefghijklmno"),
                     {"--trace-ports", "trace.txt"});
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_TRUE(exists(run.file("abcdefghijklmno.pcx")));
  EXPECT_EQ(error_beeps(probe::read_trace(run.file("trace.txt"))), 0);
}

}  // namespace
