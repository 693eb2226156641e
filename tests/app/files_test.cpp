// Measurement files in this process: the byte layout SAVE writes for any
// state of the graph store, what LOAD takes back, and the files LOAD must
// refuse without touching a variable. Run in a directory of their own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/files.h"
#include "app/tone.h"
#include "base/event.h"
#include "pc/bios/keyboard.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

int get16(const Bytes& b, int at) {
  return static_cast<std::int16_t>(b.at(at) | b.at(at + 1) << 8);
}
void put16(Bytes& b, int at, int v) {
  b.at(at) = static_cast<unsigned char>(v & 0xFF);
  b.at(at + 1) = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// A byte for point i of sweep k that no other point or sweep has nearby.
unsigned char pattern(int i, int k) {
  return static_cast<unsigned char>((i * 7 + k) * 31 % 251);
}

// The graph variables a file holds.
struct Graph {
  int grt, tel, swstart, swstop;
  float oc;
  std::vector<unsigned char> gray;

  static Graph now() {
    Graph g{app::grt, app::tel, app::swstart, app::swstop, app::oc, {}};
    for (const auto& point : app::gray) g.gray.insert(g.gray.end(), point, point + 7);
    return g;
  }
  bool operator==(const Graph&) const = default;
};

class Files : public test::Shell {
 protected:
  static void put(const char* name, const Bytes& b) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  static Bytes bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static int save(const char* name) {
    std::snprintf(app::BUF, sizeof app::BUF, "%s", name);
    return app::SAVE();
  }
  static int load(const char* name) {
    std::snprintf(app::BUF, sizeof app::BUF, "%s", name);
    return app::LOAD();
  }
  // A store with every byte telling its point and sweep apart.
  static void fill_store() {
    for (int i = 0; i < 1000; ++i)
      for (int k = 0; k < 7; ++k) app::gray[i][k] = pattern(i, k);
  }

  test::InTempDir in_temp_dir_;
};

const std::string kNotice = " illegal filename!\r\n\r\n";

TEST_F(Files, SaveWritesEveryFieldAtItsOffset) {
  app::grt = 5;
  app::tel = 451;
  app::oc = 4.0f;
  app::swstart = 650;
  app::swstop = 200;
  fill_store();
  ASSERT_EQ(save("lay"), 1);
  EXPECT_STREQ(app::BUF, "lay.snv");
  const Bytes b = bytes("lay.snv");
  ASSERT_EQ(b.size(), 7012u);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x1A);
  EXPECT_EQ(get16(b, 2), 5);
  EXPECT_EQ(get16(b, 4), 451);
  EXPECT_EQ(get16(b, 6), 4);
  EXPECT_EQ(get16(b, 8), 200) << "the stop first";
  EXPECT_EQ(get16(b, 10), 650);
  for (int i = 0; i < 1000; ++i)
    for (int k = 0; k < 7; ++k) ASSERT_EQ(b[12 + 7 * i + k], pattern(i, k)) << i << ", " << k;
  EXPECT_FALSE(fs::exists("lay.snv.part"));
  EXPECT_EQ(pane_text(app::tty3), "") << "no notice";
}

// The multiplier goes to the file as its integer part; the 0 that 0.5
// leaves can only have been 0.5, and comes back as that.
TEST_F(Files, MultiplierIsStoredTruncatedAndLoadedAsItWas) {
  const float multipliers[] = {0.5f, 1, 2, 4, 8, 16, 32};
  for (const float oc : multipliers) {
    SCOPED_TRACE(oc);
    app::oc = oc;
    ASSERT_EQ(save("m"), 1);
    EXPECT_EQ(get16(bytes("m.snv"), 6), static_cast<int>(oc));
    app::oc = 1.0f;
    ASSERT_EQ(load("m.snv"), 1);
    EXPECT_EQ(app::oc, oc);
  }
}

// Everything the file holds comes back; of the rest of the generator only
// the octave follows the multiplier, and the frequency and level stay.
TEST_F(Files, LoadBringsBackTheSavedGraphOnly) {
  app::grt = 7;
  app::tel = 451;
  app::oc = 2.0f;
  app::swstart = 200;
  app::swstop = 650;
  fill_store();
  const Graph saved = Graph::now();
  ASSERT_EQ(save("rt"), 1);

  app::grt = 0;
  app::tel = 1;
  app::oc = 1.0f;
  app::swstart = app::swstop = 577;
  for (auto& point : app::gray) std::fill(std::begin(point), std::end(point), 0);
  app::set = 4;
  app::fr = 300.0f;
  app::FR = 393;
  app::lev = 12;
  ASSERT_EQ(load("rt.snv"), 1);
  EXPECT_TRUE(Graph::now() == saved);
  EXPECT_EQ(app::set, 3) << "multiplier 2";
  EXPECT_EQ(app::fr, 300.0f);
  EXPECT_EQ(app::FR, 393);
  EXPECT_EQ(app::lev, 12);
  EXPECT_EQ(pane_text(app::tty3), "");
}

// A sweep after loading is measured into the file's store: the chip plays
// the file's block, as choosing its multiplier sets it, whatever the
// generator's multiplier was and even with limits marked (which the
// file's replace); the store stays the file's.
TEST_F(Files, LoadSetsTheChipsBlockWithTheMultiplier) {
  const float multipliers[] = {0.5f, 1, 2, 4, 8, 16, 32};
  for (int item = 1; item <= 7; ++item) {
    const float oc = multipliers[item - 1];
    SCOPED_TRACE(oc);
    app::oc = oc;
    app::swstart = 577;
    app::swstop = 590;
    app::tel = 14;
    app::grt = 1;
    fill_store();
    ASSERT_EQ(save("m"), 1);
    const Graph saved = Graph::now();
    for (const int from : {1, 2, 7}) {
      if (from == item) continue;
      app::ocgo = 1;
      app::swda = app::swua = 0;
      app::setting2->v.ssetting.sel_setting = from;
      app::OCT(app::setting2);
      ASSERT_EQ(app::set, from);
      app::sweepd();  // a limit marked: the multiplier is locked
      ASSERT_EQ(app::ocgo, 0);
      ASSERT_EQ(load("m.snv"), 1);
      EXPECT_TRUE(Graph::now() == saved);
      EXPECT_EQ(app::set, item);
      EXPECT_EQ(app::oldset, item);
      EXPECT_EQ(app::setting2->v.ssetting.sel_setting, item);
      EXPECT_EQ(fm::FMRegs.fnumhikb[0] >> 2 & 7, item) << "the chip's block";
      EXPECT_EQ(app::oc, oc);
    }
  }
  EXPECT_EQ(pane_text(app::tty3), "");
}

// The counts at their ends are files the program writes: a sweep leaves
// as many points as a pass between its limits holds, up to 999; the
// oscilloscope's capture leaves 450 whatever the limits.
TEST_F(Files, LoadTakesTheCountsUpToTheirLimits) {
  const struct {
    int grt, tel, swstart, swstop;
  } cases[] = {
      {0, 1, 0, 0},        {0, 1, 577, 577},   {7, 999, 1023, 1},  {0, 999, 0, 1023},
      {7, 451, 200, 650},  {3, 451, 650, 200}, {1, 450, 577, 577}, {1, 450, 5, 0},
      {2, 24, 1000, 1023}, {2, 2, 1023, 1022},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.grt) + " columns, " + std::to_string(c.tel) + " points, " +
                 std::to_string(c.swstart) + " to " + std::to_string(c.swstop));
    Bytes b(7012, 3);
    put16(b, 0, 6656);
    put16(b, 2, c.grt);
    put16(b, 4, c.tel);
    put16(b, 6, 8);
    put16(b, 8, c.swstop);
    put16(b, 10, c.swstart);
    put("ok.snv", b);
    ASSERT_EQ(load("ok.snv"), 1);
    EXPECT_EQ(app::grt, c.grt);
    EXPECT_EQ(app::tel, c.tel);
    EXPECT_EQ(app::oc, 8.0f);
    EXPECT_EQ(app::swstart, c.swstart);
    EXPECT_EQ(app::swstop, c.swstop);
    EXPECT_EQ(app::gray[999][6], 3);
  }
  EXPECT_EQ(pane_text(app::tty3), "");
}

// Watches a running sweep at every service point: the most points it has
// stored; once it has begun its third pass, or stored 999 points (where the
// count starts again), a key that ends it.
class Watch final : public pc::ServiceClient {
 public:
  explicit Watch(pc::Machine& m) : machine_(m) { machine_.attach(*this); }
  ~Watch() override { machine_.detach(*this); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  void serve(pc::Nanos) override {
    most = std::max(most, app::tel);
    if (app::tel < last_) ++passes_;
    last_ = app::tel;
    if (!pressed_ && (passes_ >= 2 || most == 999)) {
      pressed_ = true;
      machine_.keyboard().on_event(base::KeyStroke{base::Key::Character, U'x'});
    }
  }
  int most = 0;

 private:
  pc::Machine& machine_;
  int last_ = 0, passes_ = 0;
  bool pressed_ = false;
};

// The count a file may hold is the most any sweep between its limits
// leaves: the continuous one by either law and the measuring one, run here.
// A file of that count loads; one more is refused (but for 450, the
// oscilloscope's capture).
TEST_F(Files, APointCountLoadsWhenASweepBetweenItsLimitsLeavesIt) {
  const struct {
    int start, stop;
  } cases[] = {{200, 205}, {205, 200}, {100, 110},   {1, 5},   {5, 1},
               {5, 0},     {0, 5},     {1000, 1023}, {1, 1000}};
  app::setting2->v.ssetting.sel_setting = 7;  // x32: few samples a point
  app::OCT(app::setting2);
  for (const auto& c : cases) {
    const std::string limits = std::to_string(c.start) + " to " + std::to_string(c.stop);
    SCOPED_TRACE(limits);
    int most = 0;
    for (const int run : {0, 1, 2}) {
      app::swstart = c.start;
      app::swstop = c.stop;
      app::lo = run == 1 ? 1 : 0;
      Watch watch(machine());
      if (run == 2)
        app::swmes();
      else
        app::swgomes();
      pc::getch();
      most = std::max(most, watch.most);
    }
    app::lo = 0;
    EXPECT_EQ(app::most_points(c.start, c.stop), most);
    app::tel = most;
    ASSERT_EQ(save("fit"), 1);
    EXPECT_EQ(load("fit.snv"), 1) << most << " points";
    if (most + 1 != 450) {
      app::tel = most + 1;
      ASSERT_EQ(save("past"), 1);
      EXPECT_EQ(load("past.snv"), 0) << most + 1 << " points";
    }
  }
}

// Files the program could not have written: each gives the notice and
// leaves every variable as it was.
TEST_F(Files, LoadRefusesFilesItCouldNotHaveWritten) {
  Bytes good(7012, 0);
  put16(good, 0, 6656);
  put16(good, 2, 3);
  put16(good, 4, 100);
  put16(good, 6, 2);
  put16(good, 8, 100);
  put16(good, 10, 1);
  for (std::size_t i = 12; i < good.size(); ++i) good[i] = static_cast<unsigned char>(i);
  const auto with = [&](int at, int v) {
    Bytes b = good;
    put16(b, at, v);
    return b;
  };
  Bytes swapped = good, longer = good;
  std::swap(swapped[0], swapped[1]);
  longer.push_back(0);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"magic only", Bytes(good.begin(), good.begin() + 2)},
      {"header only", Bytes(good.begin(), good.begin() + 12)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
      {"one byte over", longer},
      {"twice the size",
       [&] {
         Bytes b = good;
         b.insert(b.end(), good.begin(), good.end());
         return b;
       }()},
      {"magic 1Ah 00h", swapped},
      {"magic 00h 00h", with(0, 0)},
      {"grt 8", with(2, 8)},
      {"grt -1", with(2, -1)},
      {"grt 32767", with(2, 32767)},
      {"tel 1001", with(4, 1001)},
      {"tel 1000", with(4, 1000)},
      {"tel 0", with(4, 0)},
      {"tel -1", with(4, -1)},
      {"tel -32768", with(4, -32768)},
      {"tel 100, limits 1 to 98", with(8, 98)},
      {"tel 100, limits 1 and 1", with(8, 1)},
      {"tel 100, limits 950 to 1000",
       [&] {
         Bytes b = with(10, 950);
         put16(b, 8, 1000);
         return b;
       }()},
      {"multiplier 3", with(6, 3)},
      {"multiplier 33", with(6, 33)},
      {"multiplier 64", with(6, 64)},
      {"multiplier -1", with(6, -1)},
      {"multiplier -32768", with(6, -32768)},
      {"swstop -1", with(8, -1)},
      {"swstop 1024", with(8, 1024)},
      {"swstop -32768", with(8, -32768)},
      {"swstart -1", with(10, -1)},
      {"swstart 32767", with(10, 32767)},
  };
  app::grt = 2;
  app::tel = 14;
  app::oc = 0.5f;
  app::swstart = 577;
  app::swstop = 590;
  fill_store();
  const Graph before = Graph::now();
  std::string notices;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put("bad.snv", c.bytes);
    EXPECT_EQ(load("bad.snv"), 0);
    EXPECT_TRUE(Graph::now() == before);
    notices += kNotice;
    EXPECT_EQ(pane_text(app::tty3), notices);
  }
  put("good.snv", good);
  EXPECT_EQ(load("good.snv"), 1) << "each case differs from a good file in one field";
}

// Every multiplier the generator sets and every limit it can mark (the
// tone's keys reach F-number 0 and 1001, the reference sweep 1 to 999, the
// cursor readout up to 1023) is saved as a file that loads again.
TEST_F(Files, EveryStateTheGeneratorReachesLoadsAgain) {
  const float multipliers[] = {0.5f, 1, 2, 4, 8, 16, 32};
  const int limits[] = {0, 1, 577, 999, 1000, 1001, 1023};
  for (const float oc : multipliers)
    for (const int start : limits)
      for (const int stop : {0, 1023, start}) {
        SCOPED_TRACE(std::to_string(oc) + " " + std::to_string(start) + " " + std::to_string(stop));
        app::oc = oc;
        app::swstart = start;
        app::swstop = stop;
        ASSERT_EQ(save("all"), 1);
        app::oc = 1.0f;
        app::swstart = app::swstop = 577;
        ASSERT_EQ(load("all.snv"), 1);
        EXPECT_EQ(app::oc, oc);
        EXPECT_EQ(app::swstart, start);
        EXPECT_EQ(app::swstop, stop);
      }
  EXPECT_EQ(pane_text(app::tty3), "");
}

// Nothing to read at the name: no file, a directory, which opens for
// reading on Linux, or a FIFO or a device the name was swapped for after
// the picker listed it, which must not block the program.
TEST_F(Files, LoadRefusesWhatIsNoFile) {
  fs::create_directory("dir.snv");
  ASSERT_EQ(mkfifo("fifo.snv", 0644), 0);
  fs::create_symlink("/dev/zero", "zero.snv");
  fill_store();
  const Graph before = Graph::now();
  // A LOAD that blocks on the FIFO would hang the run: SIGALRM ends it.
  alarm(60);
  for (const char* name : {"none.snv", "dir.snv", "fifo.snv", "zero.snv"})
    EXPECT_EQ(load(name), 0) << name;
  alarm(0);
  EXPECT_TRUE(Graph::now() == before);
  EXPECT_EQ(pane_text(app::tty3), kNotice + kNotice + kNotice + kNotice);
}

// The picker's names: the first twenty in name order, whatever the order
// they were made in; none at all is no menu.
TEST_F(Files, PickerHoldsTheFirstTwentyNames) {
  EXPECT_EQ(app::MENU(), 0);
  EXPECT_EQ(app::menu1, nullptr);
  for (int i = 22; i >= 1; --i) put(("F" + std::to_string(100 + i) + ".snv").c_str(), Bytes(1));
  ASSERT_EQ(app::MENU(), 1);
  ASSERT_NE(app::menu1, nullptr);
  const toolkit::smenu& m = app::menu1->v.smenu;
  ASSERT_EQ(m.itens_menu, 20);
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "F" + std::to_string(100 + i) + ".snv";
    EXPECT_STREQ(app::filen[i - 1], name.c_str());
    EXPECT_STREQ(m.item_menu[i - 1], name.c_str());
  }
  EXPECT_STREQ(app::menu1->xv_label, " snv  files ");
  pc::farfree(app::menu1);
  app::menu1 = nullptr;
}

}  // namespace
