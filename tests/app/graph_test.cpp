// The graph's repaint with counts of points that only a measurement file
// could leave, and the oscilloscope's capture as it is stored: both set up
// and read back in this process.
#include <cstdint>
#include <fstream>

#include "pc/display/graphics.h"
#include "pc/dos/process.h"
#include "shell_fixture.h"

namespace {

// The graph's canvas on the screen while its window is open.
constexpr int kLeft = 18, kTop = 23, kRight = 633, kBottom = 329;

class GraphRepaint : public test::Shell {
 protected:
  GraphRepaint() {
    // Column c holds level 230 - 12 c everywhere: traces 24 pixels apart.
    for (auto& point : app::gray)
      for (int c = 0; c < app::kColumns; ++c) point[c] = static_cast<unsigned char>(230 - 12 * c);
    toolkit::open_window(app::frame8);
    toolkit::direct_output();
  }

  // The screen columns of the canvas where `colour` shows, as (first, last).
  std::pair<int, int> extent(int colour) {
    int first = -1, last = -1;
    for (int x = kLeft; x <= kRight; ++x)
      for (int y = kTop; y <= kBottom; ++y)
        if (machine().screen().pixel(x, y) == colour) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

// Counts past the store's 1000 points, or none, draw no trace: the repaint
// must neither divide by zero nor read past the store.
TEST_F(GraphRepaint, DrawsTracesOnlyForACountOfPointsTheStoreHolds) {
  const struct {
    int tel, grt;
    std::pair<int, int> blue, green;  // screen columns of columns 0 and 1
  } cases[] = {
      {0, 7, {-1, -1}, {-1, -1}},
      {-1, 7, {-1, -1}, {-1, -1}},
      {1001, 7, {-1, -1}, {-1, -1}},
      {32767, 7, {-1, -1}, {-1, -1}},
      // Point i at 30 + i x 540 / tel: column 0 from point 1, the others
      // from point 1 back to point 0 and on; a single point runs off the
      // canvas towards the second.
      {1, 7, {kLeft + 570, kRight}, {kLeft + 30, kLeft + 570}},
      {1000, 7, {kLeft + 30, kLeft + 569}, {kLeft + 30, kLeft + 569}},
      {1000, 1, {kLeft + 30, kLeft + 569}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tel " + std::to_string(c.tel) + ", grt " + std::to_string(c.grt));
    app::tel = c.tel;
    app::grt = c.grt;
    app::graf();
    EXPECT_EQ(extent(9), c.blue);
    EXPECT_EQ(extent(10), c.green);
    EXPECT_EQ(app::tel, c.tel) << "the count is the file's";
  }
  // Level l at y = 525 - 2 l, in colour c + 9.
  app::tel = 1000;
  app::grt = 7;
  app::graf();
  for (int c = 0; c < app::kColumns; ++c)
    EXPECT_EQ(machine().screen().pixel(kLeft + 301, kTop + 65 + 24 * c), 9 + c) << "column " << c;
}

// A click on the trace sets the generator's F-number from where it falls
// between the limits: a trace of an earlier sweep's 999 points read against
// new limits reaches far past them, and the F-number stops at the chip's
// ends, so that SWEEP start or stop marked from it is a limit a file can
// hold.
TEST_F(GraphRepaint, ACursorClickSetsAnFNumberOfTheChipOnly) {
  const struct {
    int swstart, swstop, x, fr;
  } cases[] = {
      {100, 1000, 300, 599},  // 100 + 270 x 999 / 540
      {1000, 1010, 560, 1023},
      {20, 10, 560, 0},
  };
  app::tel = 999;
  app::grt = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.swstart) + " to " + std::to_string(c.swstop));
    app::swstart = c.swstart;
    app::swstop = c.swstop;
    toolkit::open_window(app::frame8);
    toolkit::direct_output();
    app::graf();
    // Column 0's trace: level 230 at canvas y 65.
    ASSERT_EQ(pc::getpixel(c.x, 65), 9);
    toolkit::ie_locx = c.x;
    toolkit::ie_locy = 65;
    toolkit::ie_code = toolkit::kPointerMoved;
    app::CUg = 1;
    app::CURm();
    EXPECT_EQ(app::FR, c.fr);
  }
}

constexpr int kSegmentMs = 600;
// The ADC codes the input holds, one segment each.
constexpr int kCodes[] = {0, 1, 127, 128, 201, 254, 255};

// A WAV whose samples convert to each of kCodes in turn.
pc::MachineConfig steps_input() {
  const std::string path = probe::temp_path("scope_steps.wav");
  constexpr int kRate = 22050;
  std::vector<std::int16_t> s;
  for (int code : kCodes)
    s.insert(s.end(), kSegmentMs * kRate / 1000, static_cast<std::int16_t>((code - 128) * 256));
  std::ofstream out(path, std::ios::binary);
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto data = static_cast<std::uint32_t>(s.size() * 2);
  out << "RIFF";
  le(36 + data, 4);
  out << "WAVEfmt ";
  le(16, 4);
  le(1, 2);  // PCM
  le(1, 2);  // mono
  le(kRate, 4);
  le(2 * kRate, 4);
  le(2, 2);
  le(16, 2);
  out << "data";
  le(data, 4);
  for (std::int16_t v : s) le(static_cast<std::uint16_t>(v), 2);
  pc::MachineConfig c;
  c.input = path;
  return c;
}

class ScopeCapture : public test::Shell {
 protected:
  ScopeCapture() : Shell(steps_input()) {}
  ~ScopeCapture() override { std::remove(probe::temp_path("scope_steps.wav").c_str()); }
};

constexpr unsigned char kUntouched = 7;
constexpr std::uint16_t kEscWord = 0x011B;

// One capture of a steady input, ended by the Esc already waiting: each
// sample s is kept as s / 2 + 128 in column 0's first 450 points, and the
// graph is left with those 450 points and no multi-sweep columns.
TEST_F(ScopeCapture, StoresHalfTheSampleAboveTheZeroLevel) {
  for (std::size_t k = 0; k < std::size(kCodes); ++k) {
    const int code = kCodes[k];
    SCOPED_TRACE("code " + std::to_string(code));
    const pc::Nanos middle =
        (static_cast<pc::Nanos>(k) * kSegmentMs + kSegmentMs / 2) * pc::kMillisecond;
    ASSERT_LT(now(), middle - 100 * pc::kMillisecond);
    pc::delay(static_cast<unsigned>((middle - now()) / pc::kMillisecond));
    for (auto& point : app::gray) std::fill(std::begin(point), std::end(point), kUntouched);
    app::tel = 3;
    app::grt = 5;
    ASSERT_TRUE(machine().keyboard().put(kEscWord));
    app::Scope();
    int wrong = 0, first_wrong = -1;
    for (int p = 0; p < 450; ++p)
      if (app::gray[p][0] != code / 2 + 128 && wrong++ == 0) first_wrong = p;
    EXPECT_EQ(wrong, 0) << "first at point " << first_wrong << ": "
                        << int{app::gray[first_wrong < 0 ? 0 : first_wrong][0]};
    int touched = 0;
    for (int p = 0; p < app::kPoints; ++p)
      for (int c = p < 450 ? 1 : 0; c < app::kColumns; ++c)
        touched += app::gray[p][c] != kUntouched;
    EXPECT_EQ(touched, 0) << "outside column 0's first 450 points";
    EXPECT_EQ(app::tel, 450);
    EXPECT_EQ(app::grt, 0);
    EXPECT_EQ(app::scop, 0);
    EXPECT_EQ(machine().keyboard().size(), 0u) << "the Esc is taken";
    EXPECT_STREQ(app::frame8->xv_label, "SCOPE");
  }
}

}  // namespace
