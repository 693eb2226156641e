// The response graph window and the oscilloscope as their user meets them,
// headless through the real event loop: sweeps measured into the graph, its
// buttons, the cursor readout and its labels; the scope's keys, status line
// and picture. Checked on shots and on the port trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "e2e/readout.h"
#include "e2e/script_keys.h"
#include "e2e/shots.h"
#include "pc/display/graphics.h"
#include "pc/machine/machine.h"
#include "port_trace.h"

namespace {

using e2e::click;
using e2e::kAfterTitle;
using e2e::keys;

const std::vector<std::string> kTraced = {"--trace-ports", "trace.txt"};

constexpr int kBlue = 9, kLightCyan = 11, kRed = 4, kMagenta = 13, kYellow = 14, kWhite = 15;
constexpr e2e::Rect kGraphWindow{0, 0, 639, 335};

// The graph's canvas: its drawing origin on the screen and its size. An
// event's canvas position is the pointer's less (17, 22), one pixel short of
// the drawing origin, and the readout takes it as drawing coordinates.
constexpr int kLeft = 18, kTop = 23, kWidth = 616, kHeight = 307;
constexpr int kPointerLeft = 17, kPointerTop = 22;

int at(const pc::ComposedFrame& f, int x, int y) {
  return e2e::pixel(f, kLeft + x, kTop + y);
}

// The graph window's buttons, 12 pixels square at client (0, y).
std::string graph_button(int y) {
  return click(11, 28 + y);
}
const std::string kGridButton = graph_button(40), kRedrawButton = graph_button(80),
                  kCursorButton = graph_button(100), kScopeButton = graph_button(180);

const std::string kGraph = keys("F9", 300);

// Key paths between the generator's frequencies through the steps of FS:
// 440 Hz to 153 Hz (F-number 200, leaving the step at 2 Hz), 153 to 496 Hz
// (F-number 650, at 100 Hz); 440 to 496 and 496 to 153 (both at 1 Hz).
const std::string kTo200 =
    "Right Right Right Right Right Down Down Left Down Down Down Down Left Left Down Left Down";
const std::string k200To650 = "Up Left Up Right Right Right Right Up Up Right Up Up Up";
const std::string kTo650 = "Right Right Right Right Up Up Left Up Left Up Left Left Up";
const std::string k650To200 =
    "Right Right Right Right Right Down Down Down Left Down Down Left Left Left Down Left Down";
// 440 to 450 Hz: F-number 577 to 590, a sweep of 14 points.
const std::string kTenUp = "Up Up Up Up Up Up Up Up Up Up";

// The limits marked at the ends of two key paths (each mark flashes 500 ms).
std::string marked(const std::string& to_start, const std::string& to_stop) {
  return keys(to_start) + "key F2\nwait 600\n" + keys(to_stop) + "key F3\nwait 600\n";
}

// One multi-sweep: the key already waiting ends it after its first pass.
std::string multi_sweep(int pass_ms) {
  return "key Alt-M\nwait 100\nkey x\nwait " + std::to_string(pass_ms) + "\n";
}

const std::string kShortSweep = marked("", kTenUp) + multi_sweep(500);
// 451 points of about 14 ms each.
const std::string kWideSweep = kAfterTitle + marked(kTo200, k200To650) + multi_sweep(8000);

// Script time, which device time follows, at the end of `script`.
long script_ms(const std::string& script) {
  std::istringstream in(script);
  std::string word;
  long ms = 0;
  while (in >> word)
    if (word == "wait") {
      long n = 0;
      in >> n;
      ms += n;
    }
  return ms;
}

// Every event over the canvas puts the last cursor mark's pixel back in the
// first trace's colour, at first the canvas's corner (0, 0).
const e2e::Rect kCorner{kLeft, kTop, 0, 0};

// The middle of each canvas column's pixels of `colour` above the frequency
// axis, NaN where there are none; the corner's pixel is no trace.
std::vector<double> trace(const pc::ComposedFrame& f, int colour) {
  std::vector<double> ys(kWidth, NAN);
  for (int x = 1; x < kWidth; ++x) {
    int n = 0;
    double sum = 0;
    for (int y = 0; y < 280; ++y)
      if (at(f, x, y) == colour) {
        ++n;
        sum += y;
      }
    if (n > 0) ys[x] = sum / n;
  }
  return ys;
}

// The first and last canvas columns that hold the trace.
std::pair<int, int> trace_extent(const std::vector<double>& ys) {
  int first = -1, last = -1;
  for (int x = 0; x < kWidth; ++x)
    if (!std::isnan(ys[x])) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// The colours of sweep traces in the plot area: pixels off the grid lines,
// the axes and the red line, so that yellow and white count as traces only.
std::set<int> trace_colours(const pc::ComposedFrame& f) {
  std::map<int, int> n;
  for (int y = 11; y < 280; ++y)
    for (int x = 31; x < 570; ++x)
      if (x % 30 != 0 && y % 30 != 0) ++n[at(f, x, y)];
  std::set<int> colours;
  for (const auto& [c, count] : n)
    if (c >= 9 && count >= 100) colours.insert(c);
  return colours;
}

// Voice 1's F-number at each write of B0h from `from_us` to `to_us` or the
// program's end.
std::vector<int> fnumbers(const probe::PortTrace& t, long from_us, long to_us = -1) {
  std::vector<int> v;
  int low = 0;
  const long stop = to_us >= 0 ? to_us : t.stop_us();
  for (const probe::RegWrite& w : t.regs) {
    if (stop >= 0 && w.time_us >= stop) break;
    if (w.reg == 0xA0) low = w.value;
    if (w.reg == 0xB0 && w.time_us >= from_us) v.push_back(low | (w.value & 3) << 8);
  }
  return v;
}

// Text in the small stroked font at size 4 as the graphics layer draws it
// in the graph's canvas: the labels on a shot are compared with it, since
// stroked text cannot be read glyph by glyph.
class Lettering {
 public:
  Lettering() : current_(machine_) {
    int driver = pc::DETECT, mode = 0;
    pc::initgraph(&driver, &mode, nullptr);
  }

  // Empty when the pixels of `colour` around `text` at canvas (x, y) are its
  // strokes and nothing else; the canvas column `except_x` is left out.
  std::string check(const pc::ComposedFrame& f, int x, int y, const std::string& text, int colour,
                    int except_x = -1) {
    pc::setviewport(0, 0, 639, 479, 1);
    pc::cleardevice();
    pc::setviewport(kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1, 1);
    pc::setcolor(kWhite);
    pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
    pc::outtextxy(x, y, text.c_str());
    const pc::Screen& s = machine_.screen();
    int left = 640, top = 480, right = -1, bottom = -1;
    for (int sy = 0; sy < 480; ++sy)
      for (int sx = 0; sx < 640; ++sx)
        if (s.pixel(sx, sy) == kWhite) {
          left = std::min(left, sx);
          top = std::min(top, sy);
          right = std::max(right, sx);
          bottom = std::max(bottom, sy);
        }
    if (right < 0) return "\"" + text + "\" draws nothing";
    int missing = 0, extra = 0;
    for (int sy = top - 1; sy <= bottom + 1; ++sy)
      for (int sx = left - 1; sx <= right + 1; ++sx) {
        if (sx == kLeft + except_x) continue;
        const bool want = s.pixel(sx, sy) == kWhite, got = e2e::pixel(f, sx, sy) == colour;
        missing += want && !got;
        extra += got && !want;
      }
    if (missing + extra == 0) return "";
    return "\"" + text + "\": " + std::to_string(missing) + " stroke pixels missing, " +
           std::to_string(extra) + " others";
  }

 private:
  pc::Machine machine_;
  pc::CurrentMachine current_;
};

struct Label {
  int x, y;
  const char* text;
};

// The frequency labels of a sweep of 451 points: at x = 72 + 30 (k - 2) the
// F-number swstart +- k x 451 / 18 in Hz, for k = 2, 4, ... 18.
std::vector<Label> axis_labels(const char* start, const std::vector<const char*>& values) {
  std::vector<Label> v = {{2, 290, start}, {2, 8, "MAX"}, {2, 265, "volt"}};
  for (std::size_t j = 0; j < values.size(); ++j)
    v.push_back({72 + 60 * static_cast<int>(j), 290, values[j]});
  return v;
}

const std::vector<Label> kUpLabels = axis_labels(
    "Hz 152.5", {"190.7", "228.9", "267.2", "305.4", "343.6", "381.8", "420.0", "458.2", "496.4"});
const std::vector<Label> kDownLabels = axis_labels(
    "Hz 495.7", {"457.5", "419.2", "381.0", "342.8", "304.6", "266.4", "228.2", "190.0", "151.8"});

TEST(Graph, SweepOf451PointsSpansTheAxisWithItsLabels) {
  e2e::ScriptRun run(kWideSweep + kGraph + "shot g.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& f = run.shot("g.png");
  EXPECT_EQ(e2e::frame_shown(f, kGraphWindow, "Graph"), "");
  // Point i at 30 + i x 540 / 451, from point 1 to point 450.
  EXPECT_EQ(trace_extent(trace(f, kBlue)), std::make_pair(31, 568));
  for (int y = 0; y < 280; ++y) ASSERT_EQ(at(f, 22, y), kYellow) << "level axis at " << y;
  for (int x = 10; x <= 600; ++x) ASSERT_EQ(at(f, x, 280), kYellow) << "frequency axis at " << x;
  int red = 0;
  for (int x = 23; x <= 600; ++x) red += at(f, x, 10) == kRed;
  EXPECT_GT(red, 300) << "the dashed red line at the top of the range";
  EXPECT_LT(red, 578) << "dashed";
  Lettering lettering;
  for (const Label& l : kUpLabels) EXPECT_EQ(lettering.check(f, l.x, l.y, l.text, kWhite), "");
}

// Through a low-pass the level falls with frequency: the same range swept
// down draws the same trace mirrored, under decreasing labels.
TEST(Graph, DownwardSweepMirrorsTheUpwardOne) {
  const std::vector<std::string> dut = {"--dut", "lowpass:300"};
  e2e::ScriptRun up(kWideSweep + kGraph + "shot g.png\n", dut);
  e2e::ScriptRun down(
      kAfterTitle + marked(kTo650, k650To200) + multi_sweep(8000) + kGraph + "shot g.png\n", dut);
  ASSERT_EQ(up.result().status, 0) << up.result().err;
  ASSERT_EQ(down.result().status, 0) << down.result().err;
  const std::vector<double> u = trace(up.shot("g.png"), kBlue),
                            d = trace(down.shot("g.png"), kBlue);
  EXPECT_GT(u[560] - u[40], 60) << "falling from left to right";
  // F-number 200 + i lies at 30 + i a upwards and at 30 + (450 - i) a
  // downwards: x and 599 - x show the same frequency.
  for (int x = 40; x <= 560; x += 8) {
    ASSERT_FALSE(std::isnan(u[x]) || std::isnan(d[599 - x])) << x;
    EXPECT_NEAR(u[x], d[599 - x], 4) << "at x " << x;
  }
  Lettering lettering;
  for (const Label& l : kDownLabels)
    EXPECT_EQ(lettering.check(down.shot("g.png"), l.x, l.y, l.text, kWhite), "");
}

// The "log" item of the sweep law: items start 4 pixels into the setting.
const std::string kLogLaw = click(5 + 350 + 4 + 29 + 14, 22 + 100 + 6);

TEST(Graph, LogLawLeavesTheCanvasAsItWas) {
  e2e::ScriptRun run(kAfterTitle + kLogLaw + kShortSweep + kGraph + "shot g.png\n" + kRedrawButton +
                     "shot r.png\n" + kGridButton + "shot grid.png\n" + keys("Alt-O", 300) +
                     "shot scope.png\n" + keys("Esc"));
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& g = run.shot("g.png");
  EXPECT_EQ(e2e::frame_shown(g, kGraphWindow, "Graph"), "");
  const int blank = at(g, 300, 150);
  std::string drawn;
  for (int y = 1; y < kHeight - 1 && drawn.empty(); ++y)
    for (int x = 1; x < kWidth - 1 && drawn.empty(); ++x)
      if (at(g, x, y) != blank)
        drawn = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(at(g, x, y));
  EXPECT_EQ(drawn, "") << "no grid, labels or trace on the canvas";
  EXPECT_EQ(e2e::differences(run.shot("r.png"), g), "") << "R";
  EXPECT_EQ(e2e::differences(run.shot("grid.png"), g), "") << "G";
  // The scope writes its status line, but its picture stays undrawn.
  const pc::ComposedFrame& scope = run.shot("scope.png");
  for (int y = 1; y < 285; ++y)
    for (int x = 1; x < kWidth - 1; ++x) ASSERT_EQ(at(scope, x, y), blank) << x << ", " << y;
}

// Each sweep 3 dB lower than the one before, so that no trace covers another.
TEST(Graph, EighthMultiSweepStartsTheColumnsAgain) {
  std::string script = kAfterTitle + marked("", kTenUp);
  for (int k = 1; k <= 7; ++k) script += multi_sweep(500) + keys("- - - -");
  script += "shot t7.png\n" + kGraph + "shot g7.png\n" + keys("Esc") + multi_sweep(500) +
            "shot t8.png\n" + kGraph + "shot g8.png\n";
  e2e::ScriptRun run(script);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  // The sweep window's title, centred at 325 on the screen.
  EXPECT_EQ(e2e::graphics_text(run.shot("t7.png"), 325 - 28, 312, 7, e2e::kBlack), "Sweep 7");
  EXPECT_EQ(e2e::graphics_text(run.shot("t8.png"), 325 - 28, 312, 7, e2e::kBlack), "Sweep 1");
  EXPECT_EQ(trace_colours(run.shot("g7.png")), (std::set<int>{9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(trace_colours(run.shot("g8.png")), (std::set<int>{kBlue}));
}

// The header of a saved measurement file: the sweeps stored, the points of
// each, the multiplier and the limits.
struct Saved {
  int grt = -1, tel = -1, multiplier = -1, swstop = -1, swstart = -1;
  bool operator==(const Saved&) const = default;
};

Saved saved(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[12] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return {};
  const auto at = [&](int i) { return static_cast<std::int16_t>(b[i] | b[i + 1] << 8); };
  return {at(2), at(4), at(6), at(8), at(10)};
}

std::ostream& operator<<(std::ostream& o, const Saved& s) {
  return o << "grt " << s.grt << ", tel " << s.tel << ", x" << s.multiplier << ", " << s.swstart
           << " to " << s.swstop;
}

// Every stored sweep was measured over the limits and the multiplier the
// graph draws it against. New limits (or a new multiplier) empty the store
// and close the graph window that showed it; marking a limit where it was
// keeps both. A 14-point sweep from F-number 577 to 590 is stored first, and
// the changes come with the graph window open.
TEST(Graph, TheStoreHoldsOnlySweepsOfTheLimitsItIsDrawnOver) {
  const std::string kTenDown = "Down Down Down Down Down Down Down Down Down Down";
  // 3 dB softer, so that a second sweep does not cover the first.
  const std::string kSofter = keys("- - - -");
  const struct {
    const char* name;
    std::string change;
    bool kept;  // the stored sweep and the graph window
    std::string measure;
    std::set<int> traces;
    Saved file;
  } cases[] = {
      {"nothing", "", true, kSofter + multi_sweep(500), {kBlue, 10}, {2, 14, 1, 590, 577}},
      {"the stop marked again where it was",
       "key F3\nwait 600\n",
       true,
       kSofter + multi_sweep(500),
       {kBlue, 10},
       {2, 14, 1, 590, 577}},
      // 430 to 440 Hz: F-number 563 to 576.
      {"new limits",
       keys(kTenDown + " " + kTenDown) + "key F2\nwait 600\n" + keys(kTenUp) + "key F3\nwait 600\n",
       false,
       multi_sweep(500),
       {kBlue},
       {1, 14, 1, 576, 563}},
      {"a new stop alone",
       keys("Up Up Up Up Up") + "key F3\nwait 600\n",
       false,
       multi_sweep(500),
       {kBlue},
       {1, 20, 1, 596, 577}},
      {"another multiplier",
       keys("2", 300),
       false,
       multi_sweep(500),
       {kBlue},
       {1, 14, 2, 590, 577}},
      {"a new stop, nothing measured over it",
       keys("Up") + "key F3\nwait 600\n",
       false,
       "",
       {},
       {0, 1, 1, 591, 577}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + kShortSweep + kGraph + "shot before.png\n" + c.change +
                       "shot changed.png\n" + c.measure + kGraph + "shot g.png\n" +
                       e2e::save_graph("m"));
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    ASSERT_EQ(trace_colours(run.shot("before.png")), std::set<int>{kBlue});
    EXPECT_EQ(e2e::frame_shown(run.shot("changed.png"), kGraphWindow, "Graph") == "", c.kept);
    EXPECT_EQ(trace_colours(run.shot("g.png")), c.traces);
    EXPECT_EQ(saved(run.file("m.snv")), c.file);
  }
}

TEST(Graph, GridButtonTogglesTheGrid) {
  e2e::ScriptRun run(kAfterTitle + kShortSweep + kGraph + "shot on.png\n" + kGridButton +
                     "shot off.png\n" + kGridButton + "shot again.png\n");
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const auto grid_pixels = [](const pc::ComposedFrame& f, int colour) {
    int n = 0;
    for (int y = 30; y <= 270; y += 30)
      for (int x = 24; x <= 600; ++x) n += at(f, x, y) == colour;
    for (int x = 30; x <= 570; x += 30)
      for (int y = 0; y < 280; ++y) n += at(f, x, y) == colour;
    for (int x = 23; x <= 600; ++x) n += at(f, x, 10) == kRed;
    return n;
  };
  EXPECT_GT(grid_pixels(run.shot("on.png"), kWhite), 3000);
  EXPECT_EQ(grid_pixels(run.shot("off.png"), kWhite), 0);
  EXPECT_EQ(grid_pixels(run.shot("off.png"), kRed), 0);
  EXPECT_EQ(trace_colours(run.shot("off.png")), (std::set<int>{kBlue})) << "the trace stays";
  EXPECT_EQ(at(run.shot("off.png"), 22, 100), kYellow) << "and the axes";
  EXPECT_EQ(e2e::differences(run.shot("again.png"), run.shot("on.png"), kCorner), "");
}

// The readout at canvas column 301 of the 451-point sweep from F-number 200:
// 200 + 271 x 451 / 540 = 426.3, that is 325.1 Hz.
constexpr int kReadX = 301, kReadFnumber = 426;
const char* const kReadHz = "325.1";

class GraphCursor : public ::testing::Test {
 protected:
  // Where the trace crosses the readout's column, from a run of the same
  // sweep: runs are deterministic.
  static void SetUpTestSuite() {
    e2e::ScriptRun run(kWideSweep + kGraph + "shot g.png\n");
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    graph_ = new pc::ComposedFrame(run.shot("g.png"));
    const double y = trace(*graph_, kBlue)[kReadX];
    ASSERT_FALSE(std::isnan(y));
    trace_y_ = static_cast<int>(y);
    ASSERT_EQ(at(*graph_, kReadX, trace_y_), kBlue);
  }
  static void TearDownTestSuite() {
    delete graph_;
    graph_ = nullptr;
  }
  static std::string on_trace() {
    return "mouse " + std::to_string(kPointerLeft + kReadX) + " " +
           std::to_string(kPointerTop + trace_y_) + "\nwait 400\n";
  }
  static std::string click_trace() { return on_trace() + "click left\nwait 200\n"; }

  static pc::ComposedFrame* graph_;
  static int trace_y_;
};
pc::ComposedFrame* GraphCursor::graph_ = nullptr;
int GraphCursor::trace_y_ = 0;

// Moved over the trace, the readout sets the chip's F-number and shows its
// frequency in light magenta, but the generator's own frequency stays: the
// next FREQ up goes on from 496 Hz, with the step of 100 Hz.
TEST_F(GraphCursor, ReadoutSetsTheChipNotTheGenerator) {
  const std::string before = kWideSweep + kGraph + "shot g.png\n";
  e2e::ScriptRun run(before + on_trace() + "shot read.png\n" + keys("Up", 200) + "shot up.png\n",
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  ASSERT_EQ(e2e::differences(run.shot("g.png"), *graph_), "") << "the same sweep";
  const std::vector<int> set =
      fnumbers(probe::read_trace(run.file("trace.txt")), script_ms(before) * 1000);
  EXPECT_EQ(set, (std::vector<int>{kReadFnumber, 781})) << "596 Hz is F-number 781";
  const pc::ComposedFrame& read = run.shot("read.png");
  const e2e::Reading r = e2e::read_readout(read, e2e::kFrequencyReadout, 2);
  EXPECT_EQ(r.text, kReadHz);
  EXPECT_EQ(r.colour, kMagenta);
  EXPECT_EQ(e2e::graphics_text(read, 175 - 36, 358, 9, e2e::kBlack), "frequency");
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(at(read, kReadX, trace_y_ - k), kMagenta) << "mark " << k;
  EXPECT_EQ(e2e::read_readout(run.shot("up.png"), e2e::kFrequencyReadout, 2).text, "595.6");
}

// With the readout off the pointer sets nothing, and a left click still
// writes the frequency at the trace; R repaints the graph without it.
TEST_F(GraphCursor, ClickLabelsTheTraceWithTheReadoutOff) {
  const std::string before = kWideSweep + kGraph + "shot g.png\n" + kCursorButton;
  e2e::ScriptRun run(before + on_trace() + "shot moved.png\n" + click_trace() + "shot label.png\n" +
                         kRedrawButton + "shot redrawn.png\n",
                     kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(fnumbers(probe::read_trace(run.file("trace.txt")), script_ms(before) * 1000),
            std::vector<int>{});
  EXPECT_EQ(e2e::differences(run.shot("moved.png"), run.shot("g.png"), kCorner), "");
  const pc::ComposedFrame& label = run.shot("label.png");
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(at(label, kReadX, trace_y_ - k), kYellow) << "line " << k;
  Lettering lettering;
  EXPECT_EQ(lettering.check(label, kReadX - 10, trace_y_ - 15, std::string(kReadHz) + "\r\n",
                            kYellow, kReadX),
            "");
  EXPECT_EQ(e2e::differences(run.shot("redrawn.png"), run.shot("g.png"), kCorner), "");
}

// ---- The oscilloscope ----

// The status line: 8 x 8 text in the trace's light cyan at canvas y 290.
std::string status_at(const pc::ComposedFrame& f, int x, int count) {
  return e2e::graphics_text(f, kLeft + x, kTop + 290, count, kLightCyan);
}
std::string delay_shown(const pc::ComposedFrame& f) {
  return status_at(f, 72, 13);
}
std::string rate_shown(const pc::ComposedFrame& f) {
  return status_at(f, 190, 20);
}
std::string lock_shown(const pc::ComposedFrame& f) {
  return status_at(f, 360, 10);
}
// Whether anything is drawn on the status line's row right of the lock's
// text (which ends at x 440) to the canvas's edge.
bool drawn_after_lock(const pc::ComposedFrame& f) {
  const int blank = at(f, 300, 300);
  for (int y = 288; y < 300; ++y)
    for (int x = 444; x < kWidth; ++x)
      if (at(f, x, y) != blank) return true;
  return false;
}

// The scope reads one key a capture (an extended key takes two reads), and
// the key buffer holds 15: keys for it come no faster than this.
constexpr int kScopeKeyMs = 150;

using e2e::repeat;

TEST(Scope, StartsFromItsKeyAndBothButtonsUnderItsTitle) {
  struct Case {
    const char* name;
    std::string start;
  } cases[] = {
      {"Alt-O", keys("Alt-O", 300)},
      {"the graph window's O", kGraph + kScopeButton + "wait 200\n"},
      {"the main frame's Scope", click(5 + 445 + 46, 22 + 200 + 7) + "wait 200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::ScriptRun run(kAfterTitle + c.start + "shot s.png\n" + keys("Esc"));
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const pc::ComposedFrame& f = run.shot("s.png");
    EXPECT_EQ(e2e::frame_shown(f, kGraphWindow, "SCOPE"), "");
    EXPECT_EQ(delay_shown(f), "+/- delay:50 ");
    EXPECT_EQ(rate_shown(f), ",/. display rate:20 ");
    EXPECT_EQ(lock_shown(f), "L lock:on ");
    // Silence at 128 is stored as 192: a flat light cyan line at y 141.
    const std::vector<double> ys = trace(f, kLightCyan);
    EXPECT_EQ(trace_extent(ys), std::make_pair(31, 568));
    EXPECT_EQ(ys[300], 141);
  }
}

TEST(Scope, KeysSetTheDelayTheRateAndTheLock) {
  struct Case {
    const char* keys;
    std::string (*shown)(const pc::ComposedFrame&);
    const char* text;
  } cases[] = {
      {"+", delay_shown, "+/- delay:60 "},
      {"- - - - - -", delay_shown, "+/- delay:0  "},
      {"- - - - - - - +", delay_shown, "+/- delay:10 "},
      {".", rate_shown, ",/. display rate:21 "},
      {", , , , , , , , , , , , , , ,", rate_shown, ",/. display rate:5  "},
      {", , , , , , , , , , , , , , , , , , , ,", rate_shown, ",/. display rate:5  "},
      {", , , , , , , , , , , , , , , , , , , , .", rate_shown, ",/. display rate:6  "},
      {"l", lock_shown, "L lock:off"},
      {"l l", lock_shown, "L lock:on "},
      {"L", lock_shown, "L lock:on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    e2e::ScriptRun run(kAfterTitle + keys("Alt-O", 200) + keys(c.keys, kScopeKeyMs) +
                       "shot s.png\n" + keys("Esc"));
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(c.shown(run.shot("s.png")), c.text);
  }
}

// The status line gives the delay as a count, and no time: the time of a
// sample is the machine's (the guide gives it). Nothing is drawn past the
// lock's text, whatever the delay, locked or not.
TEST(Scope, StatusLineGivesNoTimeBase) {
  const auto then = [](const std::string& list, const std::string& shot) {
    return keys(list, kScopeKeyMs) + "wait 300\nshot " + shot + "\n";
  };
  e2e::ScriptRun run(kAfterTitle + keys("Alt-O", 200) + "shot start.png\n" +
                     then("+", "held60.png") + then("l", "tb60.png") +
                     then(repeat("-", 6), "tb0.png") + then(repeat("+", 20), "tb200.png") +
                     keys("Esc"));
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const struct {
    const char* shot;
    const char* delay;
    const char* lock;
  } cases[] = {
      {"start.png", "+/- delay:50 ", "L lock:on "}, {"held60.png", "+/- delay:60 ", "L lock:on "},
      {"tb60.png", "+/- delay:60 ", "L lock:off"},  {"tb0.png", "+/- delay:0  ", "L lock:off"},
      {"tb200.png", "+/- delay:200", "L lock:off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    const pc::ComposedFrame& f = run.shot(c.shot);
    EXPECT_EQ(delay_shown(f), c.delay);
    EXPECT_EQ(lock_shown(f), c.lock);
    EXPECT_FALSE(drawn_after_lock(f));
  }
}

// The captures on the port trace: runs of the DSP's direct-input command
// (20h at 22Ch) with less than a millisecond between two.
struct Capture {
  long first_us = 0, last_us = 0;
  int samples = 0;
};

std::vector<Capture> captures(const probe::PortTrace& t) {
  std::vector<Capture> v;
  for (const probe::PortWrite& w : t.writes) {
    if (w.port != 0x22C || w.value != 0x20) continue;
    if (v.empty() || w.time_us - v.back().last_us >= 1000) v.push_back({w.time_us, w.time_us, 0});
    v.back().last_us = w.time_us;
    ++v.back().samples;
  }
  return v;
}

// 450 samples tb microseconds of busy loop apart besides the conversion,
// and d milliseconds between two captures.
TEST(Scope, DelayAndRateTimeTheSamplesAndTheCaptures) {
  const std::string script = kAfterTitle + keys("Alt-O", 1000) +
                             keys("- - - - - . . . . .", kScopeKeyMs) + "wait 1000\n" + keys("Esc");
  e2e::ScriptRun run(script, kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const std::vector<Capture> all = captures(probe::read_trace(run.file("trace.txt")));
  const auto within = [&](long from_ms, long to_ms) {
    std::vector<Capture> v;
    for (const Capture& c : all)
      if (c.first_us >= from_ms * 1000 && c.first_us < to_ms * 1000) v.push_back(c);
    return v;
  };
  const auto step_us = [](const Capture& c) {
    return static_cast<double>(c.last_us - c.first_us) / (c.samples - 1);
  };
  const long keys_from = script_ms(kAfterTitle + keys("Alt-O", 1000));
  const std::vector<Capture> before = within(2800, keys_from);
  const std::vector<Capture> after = within(script_ms(script) - 700, script_ms(script) - 100);
  ASSERT_GE(before.size(), 5u);
  ASSERT_GE(after.size(), 5u);
  for (const auto& [v, d] : {std::pair{before, 20}, std::pair{after, 25}}) {
    SCOPED_TRACE("d " + std::to_string(d));
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      EXPECT_EQ(v[i].samples, 450);
      const double pause_ms = (v[i + 1].first_us - v[i].last_us - step_us(v[i])) / 1000.0;
      EXPECT_NEAR(pause_ms, d, 0.5) << "after capture " << i;
    }
  }
  EXPECT_NEAR(step_us(before.front()) - step_us(after.front()), 50, 0.5) << "tb 50, then 0";
}

// Keys that would be commands are read and dropped by the scope; only Esc
// ends it, and it neither closes the window nor leaves a key behind.
TEST(Scope, TakesEveryKeyAndOnlyEscEndsIt) {
  // The pointer away from the canvas, whose events set the graph's title.
  const std::string before = kAfterTitle + "mouse 600 420\nwait 40\n" + keys("Alt-O", 200);
  const std::string script = before + keys("Enter Up 2 F2 F4 - + Alt-S x", kScopeKeyMs) +
                             "shot in.png\n" + keys("Esc", 200) + "shot out.png\n" +
                             keys("Esc", 200) + "shot closed.png\n";
  e2e::ScriptRun run(script, kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  // Up to the script's end, where the program's own reset begins.
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  for (const probe::RegWrite& w : t.regs)
    if (w.time_us >= script_ms(before) * 1000 && w.time_us < script_ms(script) * 1000)
      ADD_FAILURE() << "register " << std::hex << w.reg << " written at " << std::dec << w.time_us;
  EXPECT_EQ(delay_shown(run.shot("in.png")), "+/- delay:50 ") << "+ then -";
  EXPECT_EQ(e2e::frame_shown(run.shot("out.png"), kGraphWindow, "SCOPE"), "");
  EXPECT_NE(e2e::frame_shown(run.shot("closed.png"), kGraphWindow, "SCOPE"), "")
      << "a second Esc is the event loop's";
}

// The peaks of a light cyan waveform: the middles of the runs of columns
// whose trace reaches within 2 pixels of its highest point.
std::vector<double> peaks(const pc::ComposedFrame& f) {
  int top = kHeight;
  for (int x = 31; x < 569; ++x)
    for (int y = 0; y < 280; ++y)
      if (at(f, x, y) == kLightCyan) top = std::min(top, y);
  const auto high = [&](int x) {
    for (int y = top; y <= top + 2; ++y)
      if (at(f, x, y) == kLightCyan) return true;
    return false;
  };
  std::vector<double> centres;
  int run_from = -1;
  for (int x = 31; x <= 569; ++x) {
    const bool is_high = x < 569 && high(x);
    if (is_high && run_from < 0) run_from = x;
    if (!is_high && run_from >= 0) {
      centres.push_back((run_from + x - 1) / 2.0);
      run_from = -1;
    }
  }
  return centres;
}

// The tone through the loopback, 437.7 Hz at F-number 577 (218.9 Hz at the
// multiplier 0.5), over the time of a sample that the port trace gives: a
// sample every 1.2 pixels, 25 to a square of the grid.
TEST(Scope, ShowsTheTonesWaveformOnItsTimeBase) {
  struct Case {
    const char* before;
    const char* in_scope;
    double hz;
  } cases[] = {
      {"Enter", "", 437.7},
      {"Enter", "- - - - -", 437.7},
      {"` Enter", "", 218.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.in_scope);
    const std::string to_shot = kAfterTitle + keys(c.before, 200) + keys("Alt-O", 200) +
                                keys(c.in_scope, kScopeKeyMs) + "wait 300\n";
    e2e::ScriptRun run(to_shot + "shot s.png\n" + keys("Esc"), kTraced);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    const pc::ComposedFrame& f = run.shot("s.png");
    // The last whole capture before the shot is the one on the screen.
    const Capture* shown = nullptr;
    const std::vector<Capture> all = captures(probe::read_trace(run.file("trace.txt")));
    for (const Capture& k : all)
      if (k.last_us < script_ms(to_shot) * 1000 && k.samples == 450) shown = &k;
    ASSERT_NE(shown, nullptr);
    const double sample_us =
        static_cast<double>(shown->last_us - shown->first_us) / (shown->samples - 1);
    const std::vector<double> p = peaks(f);
    ASSERT_GE(p.size(), 5u);
    const double px_per_period = (p.back() - p.front()) / static_cast<double>(p.size() - 1);
    EXPECT_NEAR(1e6 / (px_per_period / 1.2 * sample_us), c.hz, c.hz * 0.02);
    // Samples are kept at half scale above 128: the troughs of a swing of
    // about 100 codes lie near y 241, and nothing below y 269 (sample 0).
    int lowest = 0;
    for (int x = 31; x < 569; ++x)
      for (int y = 0; y < 280; ++y)
        if (at(f, x, y) == kLightCyan) lowest = std::max(lowest, y);
    EXPECT_GT(lowest, 141 + 60);
    EXPECT_LE(lowest, 269);
  }
}

// A 16-bit mono WAV at 22050 Hz: `segments` of (milliseconds, ADC code).
void write_wav(const std::string& path, const std::vector<std::pair<int, int>>& segments) {
  std::vector<std::int16_t> s;
  for (const auto& [ms, code] : segments)
    s.insert(s.end(), ms * 22050 / 1000, static_cast<std::int16_t>((code - 128) * 256));
  std::ofstream out(path, std::ios::binary);
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const std::uint32_t data = static_cast<std::uint32_t>(s.size() * 2);
  out << "RIFF";
  le(36 + data, 4);
  out << "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(22050, 4);
  le(44100, 4);
  le(2, 2);
  le(16, 2);
  out << "data";
  le(data, 4);
  for (std::int16_t v : s) le(static_cast<std::uint16_t>(v), 2);
}

// The rows where the light cyan trace runs along: a flat capture has one.
std::set<int> trace_rows(const pc::ComposedFrame& f) {
  std::set<int> rows;
  for (int y = 0; y < 280; ++y) {
    int n = 0;
    for (int x = 31; x < 569; ++x) n += at(f, x, y) == kLightCyan;
    if (n >= 20) rows.insert(y);
  }
  return rows;
}

// The input steps between silence (stored 192, y 141) and code 228 (stored
// 242, y 41) every second. Locked, the scope redraws only for a capture
// that ends on a new value: a step inside a capture stays on the screen
// while the captures after it end alike. Unlocked, each capture is drawn,
// and 900 ms after a step the picture is flat.
TEST(Scope, LockKeepsThePictureWhileCapturesEndAlike) {
  e2e::TempDir dir;
  std::vector<std::pair<int, int>> steps;
  for (int k = 0; k < 14; ++k) steps.push_back({1000, k % 2 == 0 ? 128 : 228});
  write_wav(dir.file("steps.wav"), steps);
  const std::vector<std::string> input = {"--input", dir.file("steps.wav")};
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "lock on" : "lock off");
    // Shots 900 ms after each step from the one at 3 s.
    std::string script = kAfterTitle + keys("Alt-O", 100) + (locked ? "" : keys("l", 100));
    script += "wait " + std::to_string(3900 - script_ms(script)) + "\n";
    for (int k = 0; k < 8; ++k) script += "shot s" + std::to_string(k) + ".png\nwait 1000\n";
    e2e::ScriptRun run(script + keys("Esc"), input);
    ASSERT_EQ(run.result().status, 0) << run.result().err;
    int mixed = 0;
    for (int k = 0; k < 8; ++k) {
      const std::set<int> rows = trace_rows(run.shot("s" + std::to_string(k) + ".png"));
      const int level_row = k % 2 == 0 ? 41 : 141;
      EXPECT_TRUE(rows.count(level_row)) << "shot " << k;
      mixed += rows.size() > 1;
    }
    if (locked)
      EXPECT_GT(mixed, 0) << "no step was held";
    else
      EXPECT_EQ(mixed, 0);
  }
}

// Leaving the scope keeps its capture on the screen in light cyan, which the
// readout does not follow; a repaint draws it as a response in blue, which
// it does: 450 points from F-number 577, so column 300 reads 577 + 225.
TEST(Scope, ReadoutIgnoresTheCaptureUntilARepaint) {
  const std::string on_capture = "mouse " + std::to_string(kPointerLeft + 300) + " " +
                                 std::to_string(kPointerTop + 141) + "\nwait 400\n";
  const std::string before = kAfterTitle + keys("Alt-O", 200) + keys("Esc", 200);
  const std::string moved = before + on_capture + "shot moved.png\n" + kRedrawButton;
  e2e::ScriptRun run(moved + on_capture + "shot read.png\n", kTraced);
  ASSERT_EQ(run.result().status, 0) << run.result().err;
  const probe::PortTrace t = probe::read_trace(run.file("trace.txt"));
  const long moved_us = script_ms(moved) * 1000;
  EXPECT_EQ(fnumbers(t, script_ms(before) * 1000, moved_us), std::vector<int>{});
  EXPECT_EQ(at(run.shot("moved.png"), 300, 141), kLightCyan);
  EXPECT_NE(e2e::frame_shown(run.shot("moved.png"), {0, 350, 350, 125}, "frequency"), "")
      << "the frequency window stays shut";
  const pc::ComposedFrame& read = run.shot("read.png");
  EXPECT_EQ(trace_extent(trace(read, kBlue)), std::make_pair(31, 568));
  EXPECT_EQ(fnumbers(t, moved_us), std::vector<int>{802});
  const e2e::Reading r = e2e::read_readout(read, e2e::kFrequencyReadout, 2);
  EXPECT_EQ(r.text, "611.6");
  EXPECT_EQ(r.colour, kMagenta);
}

}  // namespace
