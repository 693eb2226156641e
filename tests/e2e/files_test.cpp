// Measurement files as their user meets them, through the real event loop:
// the graph window's "S" and its "save filename" window, the "L" picker of
// the files in the directory, and what comes back on the screen and in the
// variables (through a second save) after loading. Checked on the files the
// program writes, on shots and on the error notice's beeps in the port trace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/readout.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "port_trace.h"

namespace {

namespace fs = std::filesystem;
using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;

using Bytes = std::vector<unsigned char>;

constexpr int kFileBytes = 7012;
constexpr e2e::Rect kGraphWindow{0, 0, 639, 335}, kSaveWindow{0, 120, 120, 60},
    kNoticeWindow{100, 100, 220, 100};
// The graph's canvas on the screen.
constexpr int kLeft = 18, kTop = 23, kWidth = 616, kHeight = 307;
constexpr int kBlue = 9;

const std::string kGraph = keys("F9", 300);
// The graph window's buttons are 12 pixels square at client (0, y).
const std::string kSaveButton = click(11, 28 + 140);
const std::string kLoadButton = click(11, 28 + 160);
// The text field of "save filename" at client (0, 20); the click edits it.
const std::string kSaveField = click(25, 22 + 120 + 20 + 3);
// The notice shows for 2.3 s, during which the program reads nothing.
const std::string kNoticeOver = "wait 2500\n";

// Types `name` into the save window's field, which keeps any earlier text.
std::string typed(const std::string& name) {
  return kSaveField + (name.empty() ? "" : "type " + name + "\n") + "key Enter\nwait 300\n";
}
std::string save_as(const std::string& name) {
  return kSaveButton + typed(name);
}

// The picker pops up at the pointer, where "L" was clicked; item k (from 1)
// is 8 pixels high, from 7 + 8 k below the menu's top.
constexpr int kMenuX = 11, kMenuY = 188;
std::string pick(int item) {
  return kLoadButton + "wait 100\nmouse " + std::to_string(kMenuX + 30) + " " +
         std::to_string(kMenuY + 8 * item + 10) + "\nwait 40\nclick left\nwait 400\n";
}
std::string menu_item(const pc::ComposedFrame& f, int item) {
  std::string text = e2e::graphics_text(f, kMenuX + 3, kMenuY + 8 * item + 7, 12, e2e::kBlack);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// 440 to 450 Hz: a multi-sweep of 14 points from F-number 577 to 590.
const std::string kShortSweep = keys("F2", 600) + keys("Up Up Up Up Up Up Up Up Up Up") +
                                keys("F3", 600) + "key Alt-M\nwait 100\nkey x\nwait 500\n";
// 153 to 496 Hz at multiplier 1 (F-number 200 to 650): 451 points.
const std::string kWideSweep =
    keys(
        "Right Right Right Right Right Down Down Left Down Down Down Down Left Left Down Left "
        "Down") +
    keys("F2", 600) + keys("Up Left Up Right Right Right Right Up Up Right Up Up Up") +
    keys("F3", 600) + "key Alt-M\nwait 100\nkey x\nwait 8000\n";

// One run of the program in a directory that may hold files beforehand.
class Session {
 public:
  void put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(dir_.file(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void put_dir(const std::string& name) const { fs::create_directory(dir_.file(name)); }
  void fifo(const std::string& name) const {
    ASSERT_EQ(::mkfifo(dir_.file(name).c_str(), 0644), 0);
  }
  void symlink(const std::string& to, const std::string& name) const {
    fs::create_symlink(to, dir_.file(name));
  }
  void chmod(const std::string& name, unsigned mode) const {
    fs::permissions(dir_.file(name), fs::perms(mode));
  }
  fs::perms perms(const std::string& name) const {
    return fs::symlink_status(dir_.file(name)).permissions();
  }

  void run(const std::string& script, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--trace-ports", "trace.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    result_ = e2e::run_script(dir_, script + "quit\n", args);
    ASSERT_EQ(result_.status, 0) << result_.err;
    ASSERT_FALSE(result_.timed_out);
  }

  std::string path(const std::string& name) const { return dir_.file(name); }
  Bytes bytes(const std::string& name) const {
    std::ifstream in(dir_.file(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  bool is_directory(const std::string& name) const { return fs::is_directory(dir_.file(name)); }

  // What the program left in its directory besides the run's own files.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string n = e.path().filename().string();
      if (n != "script.txt" && n != "trace.txt" && e.path().extension() != ".png") names.insert(n);
    }
    return names;
  }

  const pc::ComposedFrame& shot(const std::string& name) {
    auto it = shots_.find(name);
    if (it != shots_.end()) return it->second;
    pc::ComposedFrame f;
    const std::string error = e2e::read_shot(dir_.file(name), f);
    if (!error.empty()) {
      ADD_FAILURE() << name << ": " << error;
      f.width = pc::Screen::kWidth;
      f.height = pc::Screen::kHeight;
      f.indices.assign(static_cast<std::size_t>(f.width) * f.height, 255);
    }
    return shots_.emplace(name, std::move(f)).first->second;
  }

  // Key-ons of voice 1 at the error notice's pitch, two a notice.
  int error_beeps() const { return probe::error_beeps(probe::read_trace(dir_.file("trace.txt"))); }

  const e2e::RunResult& result() const { return result_; }

 private:
  e2e::TempDir dir_;
  e2e::RunResult result_;
  std::map<std::string, pc::ComposedFrame> shots_;
};

int get16(const Bytes& b, int at) {
  return static_cast<std::int16_t>(b.at(at) | b.at(at + 1) << 8);
}
void put16(Bytes& b, int at, int v) {
  b.at(at) = static_cast<unsigned char>(v & 0xFF);
  b.at(at + 1) = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// A file as the program writes one: `grt` columns of a sweep of `tel`
// points from F-number `start` to `stop`, each column a slanted line.
Bytes image(int grt, int tel, int oc, int start, int stop) {
  Bytes b(kFileBytes, 0);
  put16(b, 0, 6656);
  put16(b, 2, grt);
  put16(b, 4, tel);
  put16(b, 6, oc);
  put16(b, 8, stop);
  put16(b, 10, start);
  for (int i = 0; i < 1000; ++i)
    for (int k = 0; k < 7; ++k) b[12 + 7 * i + k] = static_cast<unsigned char>(40 + 20 * k + i / 8);
  return b;
}

// Empty when the canvases of the graph window in two shots are the same.
// The corner is left out: every pointer event over the canvas paints the
// cursor mark's last pixel there.
std::string canvas_differences(const pc::ComposedFrame& a, const pc::ComposedFrame& b) {
  int n = 0;
  std::string first;
  for (int y = kTop; y < kTop + kHeight; ++y)
    for (int x = kLeft; x < kLeft + kWidth; ++x)
      if ((x != kLeft || y != kTop) && e2e::pixel(a, x, y) != e2e::pixel(b, x, y)) {
        if (n++ == 0) first = " from (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
  return n == 0 ? "" : std::to_string(n) + " pixels differ" + first;
}

// The title on a frame's bar, in its own colour, when it is not white.
std::string title(const pc::ComposedFrame& f, e2e::Rect r, const std::string& text, int colour) {
  const int n = static_cast<int>(text.size());
  return e2e::graphics_text(f, r.x + r.dx / 2 - 4 * n, r.y + 8, n, colour);
}
constexpr int kSaveTitleColour = e2e::kBlack, kNoticeTitleColour = 4;
const std::string kSaveTitle = "save filename", kNoticeTitle = "error";

int pixels_of(const pc::ComposedFrame& f, int colour) {
  int n = 0;
  for (int y = kTop; y < kTop + 280; ++y)
    for (int x = kLeft + 1; x < kLeft + kWidth; ++x) n += e2e::pixel(f, x, y) == colour;
  return n;
}

// ---- Saving ----

// The 12-byte header of a 14-point sweep from 577 to 590, in one column;
// the multiplier kept as its integer part.
TEST(FilesSave, WritesTheMeasurementUnderTheTypedName) {
  struct Case {
    const char* key;
    int stored;
  } cases[] = {{"2", 2}, {"`", 0}, {"1", 1}, {"6", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("multiplier key ") + c.key);
    Session s;
    s.run(kAfterTitle + keys(c.key, 100) + kShortSweep + kGraph + "shot graph.png\n" + kSaveButton +
          "shot open.png\n" + typed("run1") + "shot saved.png\n");
    EXPECT_EQ(s.files(), (std::set<std::string>{"run1.snv", "run1.json"}))
        << "that case, and its companion beside it";
    const Bytes b = s.bytes("run1.snv");
    ASSERT_EQ(b.size(), kFileBytes);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x1A);
    EXPECT_EQ(get16(b, 2), 1) << "grt";
    EXPECT_EQ(get16(b, 4), 14) << "tel";
    EXPECT_EQ(get16(b, 6), c.stored) << "oc";
    EXPECT_EQ(get16(b, 8), 590) << "swstop";
    EXPECT_EQ(get16(b, 10), 577) << "swstart";
    // The sweep's points in the first column of each point's 7 bytes.
    for (int i = 0; i < 14; ++i) EXPECT_NE(b[12 + 7 * i], 0) << "point " << i;
    for (int k = 1; k < 7; ++k) EXPECT_EQ(b[12 + k], 0) << "column " << k;
    EXPECT_EQ(title(s.shot("open.png"), kSaveWindow, kSaveTitle, kSaveTitleColour), kSaveTitle);
    // The window closes and the graph comes back as it was.
    EXPECT_EQ(e2e::differences(s.shot("saved.png"), s.shot("graph.png")), "");
    EXPECT_EQ(s.error_beeps(), 0);
  }
}

// Linux names keep their case; a name the picker could not offer, or one
// too long for the name buffer with ".snv", is refused with the notice, the
// save window staying open, and nothing written.
TEST(FilesSave, AcceptsOnlyNamesThePickerCanOffer) {
  struct Case {
    std::string typed;
    const char* file;       // null: refused
    const char* companion;  // beside what was saved
  } cases[] = {
      {"Run_2", "Run_2.snv", "Run_2.json"},
      {"12345678", "12345678.snv", "12345678.json"},
      {"@^_`{}~!", "@^_`{}~!.snv", "@^_`{}~!.json"},
      {"#$%&'()-", "#$%&'()-.snv", "#$%&'()-.json"},
      {"x", "x.snv", "x.json"},
      {"123456789", nullptr, nullptr},
      {"a.b", nullptr, nullptr},
      {"run1.", nullptr, nullptr},
      {"two words", nullptr, nullptr},
      {"a+b", nullptr, nullptr},
      {"a*", nullptr, nullptr},
      {"abcdefghijklmno", nullptr, nullptr},
      {"abcdefghijklmnop", nullptr, nullptr},
      {"abcdefghijklmnopqrstuvwxyz", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    Session s;
    s.run(kAfterTitle + kGraph + kSaveButton + typed(c.typed) + "shot notice.png\n" + kNoticeOver +
          "shot after.png\n");
    if (c.file) {
      EXPECT_EQ(s.files(), (std::set<std::string>{c.file, c.companion}));
      EXPECT_EQ(s.bytes(c.file).size(), kFileBytes);
      EXPECT_EQ(s.error_beeps(), 0);
      EXPECT_EQ(e2e::frame_shown(s.shot("after.png"), kGraphWindow, "Graph"), "");
    } else {
      EXPECT_EQ(s.files(), std::set<std::string>{});
      EXPECT_EQ(s.error_beeps(), 2);
      const pc::ComposedFrame& notice = s.shot("notice.png");
      EXPECT_EQ(title(notice, kNoticeWindow, kNoticeTitle, kNoticeTitleColour), kNoticeTitle);
      EXPECT_EQ(title(s.shot("after.png"), kSaveWindow, kSaveTitle, kSaveTitleColour), kSaveTitle);
    }
  }
}

// The new file replaces the old one whole, with the old file's permissions;
// a file that cannot be replaced (read-only, not a plain file) stays as it
// was, and the user gets the notice. A link planted where a temporary file
// could be looked for is never followed.
TEST(FilesSave, SaveOverAnOldFileReplacesItOrKeepsItWhole) {
  const Bytes old = image(3, 451, 1, 200, 650);
  struct Case {
    const char* what;
    void (*prepare)(Session&, const Bytes& old);
    bool saved;
    fs::perms perms;  // of run1.snv after the run
  };
  const Case cases[] = {
      {"replaced", [](Session& s, const Bytes& b) { s.put("run1.snv", b); }, true, fs::perms(0644)},
      {"private, stays private",
       [](Session& s, const Bytes& b) {
         s.put("run1.snv", b);
         s.chmod("run1.snv", 0600);
       },
       true, fs::perms(0600)},
      {"read-only",
       [](Session& s, const Bytes& b) {
         s.put("run1.snv", b);
         s.chmod("run1.snv", 0444);
       },
       false, fs::perms(0444)},
      {"a link beside it to a file elsewhere",
       [](Session& s, const Bytes& b) {
         s.put("run1.snv", b);
         s.put("elsewhere", b);
         s.symlink("elsewhere", "run1.snv.part");
       },
       true, fs::perms(0644)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    c.prepare(s, old);
    s.run(kAfterTitle + kShortSweep + kGraph + save_as("run1") + kNoticeOver + "shot after.png\n");
    const Bytes now = s.bytes("run1.snv");
    if (c.saved) {
      ASSERT_EQ(now.size(), kFileBytes);
      EXPECT_EQ(get16(now, 2), 1);
      EXPECT_EQ(get16(now, 4), 14);
      EXPECT_EQ(s.error_beeps(), 0);
    } else {
      EXPECT_EQ(now, old);
      EXPECT_EQ(s.error_beeps(), 2);
      EXPECT_EQ(title(s.shot("after.png"), kSaveWindow, kSaveTitle, kSaveTitleColour), kSaveTitle);
    }
    EXPECT_EQ(s.perms("run1.snv"), c.perms);
    if (s.exists("elsewhere")) {
      EXPECT_EQ(s.bytes("elsewhere"), old) << "the link's file untouched";
    }
    EXPECT_EQ(s.exists("run1.json"), c.saved) << "a companion beside what was saved";
    for (const std::string& name : s.files())
      EXPECT_TRUE(name == "run1.snv" || name == "run1.json" || name == "run1.snv.part" ||
                  name == "elsewhere")
          << name;
  }
}

// A name that is no plain file (a directory, a FIFO no one reads) is
// refused with the notice, at once: nothing blocks on it.
TEST(FilesSave, NameThatIsNoPlainFileIsRefused) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a directory");
    Session s;
    if (fifo)
      s.fifo("run1.snv");
    else
      s.put_dir("run1.snv");
    s.run(kAfterTitle + kShortSweep + kGraph + save_as("run1") + kNoticeOver);
    EXPECT_EQ(s.error_beeps(), 2);
    EXPECT_EQ(s.files(), (std::set<std::string>{"run1.snv"}));
  }
}

// ---- The picker ----

TEST(FilesPicker, OffersTheSnvFilesInNameOrderAsOnDisk) {
  Session s;
  for (const char* name :
       {"c.Snv", "zzzzzzzz.snv", "b.snv", "A.SNV", "notes.txt", "longername.snv", "snv", "d.snvx"})
    s.put(name, image(1, 451, 1, 200, 650));
  s.put_dir("e.snv");
  s.run(kAfterTitle + kGraph + kLoadButton + "wait 100\nshot menu.png\n" + "mouse 41 " +
        std::to_string(kMenuY + 8 * 2 + 10) + "\nwait 40\nclick left\nwait 400\nshot b.png\n" +
        pick(4) + "shot z.png\n");
  const pc::ComposedFrame& menu = s.shot("menu.png");
  EXPECT_EQ(e2e::graphics_text(menu, kMenuX + 3, kMenuY + 3, 12, e2e::kBlack), " snv  files ");
  EXPECT_EQ(menu_item(menu, 1), "A.SNV");
  EXPECT_EQ(menu_item(menu, 2), "b.snv");
  EXPECT_EQ(menu_item(menu, 3), "c.Snv");
  EXPECT_EQ(menu_item(menu, 4), "zzzzzzzz.snv");
  EXPECT_EQ(menu_item(menu, 5).find_first_not_of('?'), std::string::npos) << "four items only";
  EXPECT_EQ(e2e::frame_shown(s.shot("b.png"), kGraphWindow, "b.snv"), "");
  // The longest name there is makes a whole title.
  EXPECT_EQ(e2e::frame_shown(s.shot("z.png"), kGraphWindow, "zzzzzzzz.snv"), "");
  EXPECT_EQ(s.error_beeps(), 0);
}

TEST(FilesPicker, OffersTheFirstTwentyOfMore) {
  Session s;
  for (int i = 25; i >= 1; --i) {
    const std::string n = (i < 10 ? "f0" : "f") + std::to_string(i) + ".snv";
    s.put(n, image(1, 451, 1, 200, 650));
  }
  s.run(kAfterTitle + kGraph + kLoadButton + "wait 100\nshot menu.png\n" + "mouse 41 " +
        std::to_string(kMenuY + 8 * 20 + 10) +
        "\nwait 40\nclick left\nwait 400\nshot loaded.png\n");
  const pc::ComposedFrame& menu = s.shot("menu.png");
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(menu_item(menu, i), (i < 10 ? "f0" : "f") + std::to_string(i) + ".snv");
  EXPECT_NE(menu_item(menu, 21), "f21.snv");
  EXPECT_EQ(e2e::frame_shown(s.shot("loaded.png"), kGraphWindow, "f20.snv"), "");
}

// Entries the search does not offer: another extension, a directory, names
// not of the DOS form.
TEST(FilesPicker, WithoutSnvFilesShowsNothing) {
  Session s;
  s.put("notes.txt", image(1, 451, 1, 200, 650));
  s.put("longername.snv", image(1, 451, 1, 200, 650));
  s.put("a.snv.bak", image(1, 451, 1, 200, 650));
  s.put_dir("dir.snv");
  s.run(kAfterTitle + kGraph + "mouse 11 188\nwait 100\nshot before.png\n" + kLoadButton +
        "wait 300\nshot after.png\n" + kSaveButton + "shot save.png\n");
  EXPECT_EQ(e2e::differences(s.shot("after.png"), s.shot("before.png")), "");
  EXPECT_EQ(s.error_beeps(), 0);
  // No menu holds the pointer: the next button works.
  EXPECT_EQ(title(s.shot("save.png"), kSaveWindow, kSaveTitle, kSaveTitleColour), kSaveTitle);
}

// Files the program could not have written are refused whole: the notice,
// the graph and its title as they were, and every variable too, which a
// second save shows byte for byte.
TEST(FilesPicker, RefusesBadFilesAndChangesNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Bytes good = image(7, 801, 4, 100, 900);
  auto with = [&](int at, int v) {
    Bytes b = good;
    put16(b, at, v);
    return b;
  };
  Bytes shorter(good.begin(), good.end() - 1), longer = good;
  longer.push_back(0);
  Bytes swapped = good;
  std::swap(swapped[0], swapped[1]);
  const Case cases[] = {
      {"truncated", shorter},
      {"oversized", longer},
      {"empty", {}},
      {"magic 1Ah 00h", swapped},
      {"grt 8", with(2, 8)},
      {"grt -1", with(2, -1)},
      {"tel 1001", with(4, 1001)},
      {"tel -1", with(4, -1)},
      {"tel 0", with(4, 0)},
      {"one point past the stop", with(4, 802)},
      {"1000 points from 5 down to 0", image(1, 1000, 1, 5, 0)},
      {"999 points from 1000 to 1023 at x32", image(1, 999, 32, 1000, 1023)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.put("bad.snv", c.bytes);
    s.run(kAfterTitle + keys("2", 100) + kShortSweep + kGraph + save_as("pre") +
          "shot before.png\n" + pick(1) + kNoticeOver + "shot after.png\n" + kSaveButton +
          kSaveField + keys("Backspace Backspace Backspace") + "type post\nkey Enter\nwait 300\n");
    EXPECT_EQ(s.error_beeps(), 2);
    EXPECT_EQ(e2e::frame_shown(s.shot("after.png"), kGraphWindow, "Graph"), "");
    EXPECT_EQ(canvas_differences(s.shot("after.png"), s.shot("before.png")), "");
    ASSERT_TRUE(s.exists("post.snv"));
    EXPECT_EQ(s.bytes("post.snv"), s.bytes("pre.snv"));
  }
}

// The exports read files through the one reader LOAD uses: a file whose
// points would lie past its limits, at 0 Hz and below or past the stop, is
// no file the program wrote. One line on standard error names it, and
// nothing is written.
TEST(FilesExport, RefusesPointsThatPassTheLimits) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"1000 points from 5 down to 0", image(1, 1000, 1, 5, 0)},
      {"999 points from 1000 to 1023 at x32", image(1, 999, 32, 1000, 1023)},
      {"15 points from 577 to 590", image(1, 15, 1, 577, 590)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.put("bad.snv", c.bytes);
    for (const char* option : {"--export-frd", "--export-csv", "--export-svg"}) {
      SCOPED_TRACE(option);
      const e2e::RunResult r = e2e::run({option, s.path("bad.snv")});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find(s.path("bad.snv")), std::string::npos) << r.err;
    }
  }
  // The same limits with the points a sweep between them leaves.
  Session s;
  s.put("good.snv", image(6, 14, 1, 577, 590));
  const e2e::RunResult r = e2e::run({"--export-frd", s.path("good.snv"), "--sweep", "6"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 14);
}

// A measurement through a band-pass at multiplier 2, saved, then every
// graph variable changed (the store reset, another sweep at multiplier 1):
// loading it from the picker brings the graph back pixel for pixel under
// the file's name, and the frequency readout follows the loaded multiplier.
TEST(FilesRoundTrip, LoadedGraphIsTheSavedOne) {
  // From 496 Hz with the step at 100 Hz: F-number 650 down to about 520.
  const std::string another_sweep =
      keys("F2", 600) + keys("Down") + keys("F3", 600) + "key Alt-M\nwait 100\nkey x\nwait 3000\n";
  const std::string readout = keys("Up Down", 200);
  Session s;
  s.run(kAfterTitle + keys("2", 100) + kWideSweep + kGraph + "shot measured.png\n" +
            save_as("run1") + keys("Esc") + keys("Alt-S") + keys("1", 100) + another_sweep +
            readout + "shot r1.png\n" + kGraph + "shot changed.png\n" + pick(1) +
            "shot loaded.png\n" + readout + "shot r2.png\n",
        {"--dut", "highpass:400,lowpass:2000"});
  EXPECT_EQ(s.error_beeps(), 0);
  const pc::ComposedFrame& measured = s.shot("measured.png");
  EXPECT_GT(pixels_of(measured, kBlue), 400) << "a trace to compare";
  EXPECT_NE(canvas_differences(s.shot("changed.png"), measured), "") << "the graph was changed";
  const pc::ComposedFrame& loaded = s.shot("loaded.png");
  EXPECT_EQ(canvas_differences(loaded, measured), "");
  EXPECT_EQ(e2e::frame_shown(loaded, kGraphWindow, "run1.snv"), "");
  // The same F-number reads twice as high.
  const std::string r1 = e2e::read_readout(s.shot("r1.png"), e2e::kFrequencyReadout, 2).text,
                    r2 = e2e::read_readout(s.shot("r2.png"), e2e::kFrequencyReadout, 2).text;
  EXPECT_NEAR(std::atof(r2.c_str()), 2 * std::atof(r1.c_str()), 0.15) << r1 << " then " << r2;
  EXPECT_GT(std::atof(r1.c_str()), 300) << r1;
  const Bytes b = s.bytes("run1.snv");
  ASSERT_EQ(b.size(), kFileBytes);
  EXPECT_EQ(get16(b, 2), 1);
  EXPECT_EQ(get16(b, 4), 451);
  EXPECT_EQ(get16(b, 6), 2);
  EXPECT_EQ(get16(b, 8), 650);
  EXPECT_EQ(get16(b, 10), 200);
}

// A file measured at multiplier 32 loaded into a program at multiplier 1:
// the chip takes the file's block as the multiplier's key would set it. The
// readout, open beside the graph, reads the file's frequency, and Alt-M measures the file's limits
// where its first sweep lay, at 14 kHz (through a low-pass at 2 kHz, hardly
// a signal), into the store's second sweep, saved at multiplier 32.
TEST(FilesRoundTrip, ASweepAfterLoadingIsOfTheFilesMultiplier) {
  Session s;
  s.put("x32.snv", image(1, 14, 32, 577, 590));
  s.run(kAfterTitle + keys("Up Down", 200) + kGraph + pick(1) + "shot loaded.png\n" +
            "key Alt-M\nwait 100\nkey x\nwait 1000\n" + kGraph + save_as("after"),
        {"--dut", "lowpass:2000"});
  EXPECT_EQ(s.error_beeps(), 0);
  // Up and Down leave F-number 576: 439.2 Hz at 1, 14055.6 at 32, wider
  // than the window.
  EXPECT_EQ(e2e::read_readout(s.shot("loaded.png"), e2e::kFrequencyReadout, 2).text.substr(0, 6),
            "14055.");
  const probe::PortTrace t = probe::read_trace(s.path("trace.txt"));
  int keyed = 0;
  for (const probe::RegWrite& w : t.to(0xB0)) {
    if ((w.value & 0x20) == 0) continue;
    ++keyed;
    EXPECT_EQ((w.value >> 2) & 7, 7) << "block, at " << w.time_us << " us";
  }
  EXPECT_GE(keyed, 14) << "the sweep's F-numbers, keyed";
  const Bytes b = s.bytes("after.snv");
  ASSERT_EQ(b.size(), kFileBytes);
  EXPECT_EQ(get16(b, 2), 2) << "grt";
  EXPECT_EQ(get16(b, 4), 14) << "tel";
  EXPECT_EQ(get16(b, 6), 32) << "oc";
  EXPECT_EQ(get16(b, 8), 590);
  EXPECT_EQ(get16(b, 10), 577);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(b[12 + 7 * i], 40 + i / 8) << "the file's sweep, point " << i;
    EXPECT_LT(b[12 + 7 * i + 1], 140) << "the new sweep, point " << i;
    EXPECT_GT(b[12 + 7 * i + 1], 100) << "the new sweep, point " << i;
  }
}

// A reference sweep (F7) keeps its levels to itself. It leaves the limits at
// F-numbers 1 to 999: a store measured over them keeps every sweep and every
// point, as saved and as exported; one measured over other limits is
// emptied, so that nothing is drawn or exported against frequencies it was
// not measured at.
TEST(FilesRoundTrip, AReferenceSweepLeavesTheStoredSweepsAlone) {
  const struct {
    const char* name;
    Bytes loaded;
    bool kept;
  } cases[] = {
      {"two sweeps over 1 to 999", image(2, 999, 1, 1, 999), true},
      {"seven sweeps over 1 to 999", image(7, 999, 1, 1, 999), true},
      {"sweeps over 100 to 600", image(3, 501, 1, 100, 600), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.put("before.snv", c.loaded);
    s.run(kAfterTitle + kGraph + pick(1) + "key F7\nwait 13000\n" + kGraph + save_as("after"));
    const Bytes after = s.bytes("after.snv");
    ASSERT_EQ(after.size(), kFileBytes);
    if (c.kept) {
      EXPECT_TRUE(after == c.loaded) << "grt " << get16(after, 2) << ", tel " << get16(after, 4);
      const e2e::RunResult was = e2e::run({"--export-csv", s.path("before.snv")});
      const e2e::RunResult is = e2e::run({"--export-csv", s.path("after.snv")});
      EXPECT_EQ(is.status, 0) << is.err;
      EXPECT_TRUE(is.out == was.out)
          << std::count(is.out.begin(), is.out.end(), '\n') << " lines exported, of "
          << std::count(was.out.begin(), was.out.end(), '\n');
    } else {
      Bytes empty = image(0, 1, 1, 1, 999);
      std::fill(empty.begin() + 12, empty.end(), 0);
      EXPECT_TRUE(after == empty) << "grt " << get16(after, 2) << ", tel " << get16(after, 4);
    }
  }
}

}  // namespace
