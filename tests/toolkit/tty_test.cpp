// Text panes: the ring of characters, pages, wrapping, the scroll bar's
// thumb and scrolling, and the ring's index arithmetic.
#include <cstdint>
#include <string>

#include "toolkit/controls.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

class Tty : public test::Toolkit {
 protected:
  // The pane fills a frame at (0, 0): 190 x 100, text area 177 wide; its
  // client area starts at (5, 22) on the screen.
  Tty() {
    f = frame_at(0, 0, 200, 127, "f");
    pane = xv_create(tty);
    open_window(f);
  }
  stty& t() { return pane->v.stty; }
  std::uint16_t kept() {
    return sumlim(t().tend, static_cast<std::uint16_t>(-t().bstart), t().bsize);
  }
  // Ink of the text colour inside the text area's outline, between pane rows
  // y1 and y2.
  int ink(int y1, int y2) {
    return count(pane->fore_color, 6, 22 + y1, 5 + t().dxtty - 1, 22 + y2);
  }
  void press_bar(int locy) {
    ie_locx = pane->dx - 5;
    ie_locy = locy;
    scroll_tty(pane);
  }
  Xv_opaque f = nullptr, pane = nullptr;
};

TEST_F(Tty, ThreeCharactersToAnEmptyPane) {
  ASSERT_EQ(pane->dy, 100);
  ASSERT_EQ(t().dxtty, 177);
  ttysw_output(pane, "abc");
  EXPECT_EQ(t().tend, 3);
  EXPECT_EQ(t().bcsr, 3);
  EXPECT_EQ(t().tstart, 0);
  EXPECT_EQ(t().yc, 0);
  EXPECT_GT(t().xc, 3);
  EXPECT_GT(ink(1, 7), 0);
  // The thumb is the whole track: its face from top to bottom, no track colour.
  const int column = 5 + t().dxtty + 8;
  EXPECT_EQ(count(c_active, column, 22 + 11, column, 22 + 89), 0);
  EXPECT_EQ(pixel(column, 22 + 50), c_normal);
}

TEST_F(Tty, TheRingKeepsAtMostBsizeCharacters) {
  ttysw_output(pane, std::string(1000, 'x').c_str());
  EXPECT_EQ(t().bstart, 0);
  EXPECT_EQ(t().tend, 1000);
  EXPECT_EQ(kept(), 1000);
  ttysw_output(pane, "y");
  EXPECT_EQ(t().tend, 0);
  EXPECT_EQ(t().bstart, 1);
  EXPECT_EQ(kept(), 1000);
  EXPECT_EQ(t().Pb[1000], 'y');
}

TEST_F(Tty, TwelveLinesFitAndTheThirteenthStartsANewPage) {
  for (int line = 0; line <= 12; ++line) {
    if (line > 0) ttysw_output(pane, "\r\n");
    const std::uint16_t at = t().tend;
    ttysw_output(pane, "a");
    if (line < 12) {
      EXPECT_EQ(t().yc, 8 * line);
      EXPECT_EQ(t().tstart, 0);
    } else {
      EXPECT_EQ(t().yc, 0) << "drawn at the top of a new page";
      EXPECT_EQ(t().tstart, at);
      EXPECT_EQ(ink(8, 95), 0) << "the old page is cleared";
      EXPECT_GT(ink(1, 7), 0);
    }
  }
}

TEST_F(Tty, AtTheRightEdgeOnlyACarriageReturnDoesNotWrap) {
  struct Case {
    const char* text;
    int xc_after_3, yc;
  } cases[] = {{"\r", 1, 0}, {"\n", 1, 16}, {"b", 0, 8}};
  for (const Case& c : cases) {
    ttysw_output(pane, "");  // a fresh page: xc 3, yc 0
    t().xc = t().dxtty - 6;
    ttysw_output(pane, c.text);
    EXPECT_EQ(t().yc, c.yc) << int(c.text[0]);
    EXPECT_EQ(t().xc == 3, c.xc_after_3 == 1) << int(c.text[0]);
  }
}

TEST_F(Tty, AnEmptyOutputClearsThePane) {
  ttysw_output(pane, "abc\r\ndef");
  ASSERT_GT(ink(1, 15), 0);
  ttysw_output(pane, "");
  EXPECT_EQ(ink(1, 95), 0);
  EXPECT_EQ(t().tstart, t().tend);
  EXPECT_EQ(t().bcsr, t().tend);
  EXPECT_EQ(t().xc, 3);
  EXPECT_EQ(t().yc, 0);
}

TEST_F(Tty, ScrollingPastTheEndsChangesNothing) {
  ttysw_output(pane, "one\r\ntwo\r\n");
  press_bar(5);  // up at the first line
  EXPECT_EQ(t().tstart, 0);
  EXPECT_EQ(t().bcsr, t().tend);
  ttysw_output(pane, "");  // an empty page at the end
  const std::uint16_t end = t().tend;
  press_bar(pane->dy - 5);  // down
  EXPECT_EQ(t().tstart, end);
}

// Twelve lines fill a page: the page from one line up does not show the end.
TEST_F(Tty, TheArrowsStepALine) {
  std::string text;
  for (int i = 0; i < 24; ++i) text += "line" + std::to_string(i % 10) + "\r\n";  // 7 each
  ttysw_output(pane, text.c_str());
  const std::uint16_t last_page = t().tstart;
  ASSERT_NE(last_page, 0);
  press_bar(5);
  EXPECT_EQ(t().tstart, last_page - 7);
  press_bar(pane->dy - 5);
  EXPECT_EQ(t().tstart, last_page);
}

// There is no line below a page that shows the end of the text: the down
// arrow leaves it, however often it is pressed, with every line drawn.
TEST_F(Tty, TheDownArrowOnAPageThatShowsTheEndChangesNothing) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "line" + std::to_string(i % 10) + "\r\n";
  const struct {
    const char* name;
    std::string text;
    int ups;  // up arrows first
  } cases[] = {
      {"a page not full", "one\r\ntwo\r\nthree", 0},
      {"the last page of more", twenty, 0},
      {"a line up from that last page", twenty, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Xv_opaque g = frame_at(0, 0, 200, 127, "g");
    pane = xv_create(tty);
    open_window(g);
    ttysw_output(pane, c.text.c_str());
    for (int i = 0; i < c.ups; ++i) press_bar(5);
    ASSERT_EQ(t().bcsr, t().tend) << "the page shows the end";
    const std::uint16_t start = t().tstart;
    const int lines = ink(1, 95);
    for (int i = 0; i < 30; ++i) press_bar(pane->dy - 5);
    EXPECT_EQ(t().tstart, start);
    EXPECT_EQ(t().bcsr, t().tend);
    EXPECT_EQ(ink(1, 95), lines);
    close_window(g);
  }
}

TEST_F(Tty, ATrackClickAtTheMiddleGoesToTheLineHoldingTheMiddleCharacter) {
  // 85 lines of 7 and 5 characters more: 600. Character 300 is on the line
  // starting at 294.
  std::string text;
  for (int i = 0; i < 85; ++i) text += "abcde\r\n";
  text += "abcde";
  for (std::uint16_t base : {0, 800}) {  // from 800 the text wraps round the ring
    Xv_opaque g = frame_at(0, 0, 200, 127, "g");
    pane = xv_create(tty);
    t().bstart = t().tstart = t().bcsr = t().tend = base;
    open_window(g);
    ttysw_output(pane, text.c_str());
    ASSERT_EQ(kept(), 600);
    press_bar(50);
    EXPECT_EQ(t().tstart, sumlim(base, 294, t().bsize)) << base;
    close_window(g);
  }
}

TEST(RingIndex, StepsWrapAtTheHighestIndex) {
  struct Case {
    std::uint16_t v, max, inc, dec;
  } cases[] = {{0, 1000, 1, 1000}, {1000, 1000, 0, 999}, {1001, 1000, 0, 1000}, {5, 1000, 6, 4}};
  for (const Case& c : cases) {
    std::uint16_t a = c.v, b = c.v;
    toolkit::inclim(&a, c.max);
    toolkit::declim(&b, c.max);
    EXPECT_EQ(a, c.inc) << c.v;
    EXPECT_EQ(b, c.dec) << c.v;
  }
}

TEST(RingIndex, SumlimCountsStepsInSixteenBits) {
  auto neg = [](int i) { return static_cast<std::uint16_t>(-i); };
  struct Case {
    std::uint16_t a, b, c, result;
  } cases[] = {
      {5, neg(3), 1000, 2},     // 3 forward to 5
      {2, neg(998), 1000, 5},   // 998 forward to 2 across the wrap
      {7, neg(7), 1000, 0},     // an empty ring
      {0, neg(1), 1000, 1000},  // a full ring
      {990, 20, 1000, 9},       // an index plus a count
      {1000, 1, 1000, 0},      {40000, neg(30000), 60000, 4465},  // the sum wraps at 16 bits first
  };
  for (const Case& c : cases)
    EXPECT_EQ(toolkit::sumlim(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

class TtyCovered : public test::Toolkit {};

TEST_F(TtyCovered, OutputRaisesTheCoveredFrameFirst) {
  Xv_opaque back = frame_at(0, 0, 200, 127, "back");
  Xv_opaque pane = xv_create(tty);
  Xv_opaque front = frame_at(50, 30, 300, 200, "front");
  open_window(back);
  open_window(front);
  ASSERT_EQ(active_w, front);
  ttysw_output(pane, "abc");
  EXPECT_EQ(active_w, back);
  EXPECT_EQ(pane->v.stty.tend, 3);
  EXPECT_GT(count(pane->fore_color, 6, 22, 60, 29), 0) << "drawn on the raised frame";
}

}  // namespace
