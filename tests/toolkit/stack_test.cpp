// The window stack: opening, raising, sending back and closing frames keep
// what they cover.
#include <cstring>
#include <vector>

#include "pc/display/graphics.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// Opens, raises, sends back and closes a few frames by direct calls and compares the screen, the
// over and under links and the saved pictures with what they should be. Most tests take a copy of
// the screen at a known arrangement, disturb it, and expect the same pixels once the arrangement
// returns. Frames made by the fixture start closed, so the order of the open_window calls sets the
// stack. The two fixtures with a small heap check that an operation refused for lack of memory
// leaves ring and screen alone.
class Stack : public test::Toolkit {
 protected:
  Xv_opaque make(int x, int y, int dx, int dy, const char* label = "") {
    return frame_at(x, y, dx, dy, label);
  }
  // The ring from the bottom up.
  std::vector<Xv_opaque> ring() {
    std::vector<Xv_opaque> r;
    if (!active_w) return r;
    Xv_opaque p = active_w->v.sframe.over;
    // Starts at the bottom frame and stops on meeting it again, so a ring of one yields one entry.
    do {
      r.push_back(p);
      p = p->v.sframe.over;
    } while (p != active_w->v.sframe.over);
    return r;
  }
};

int closed = 0;
bool closed_off_screen = false;
// Notes the state at the moment of the call: the handler must run only after the frame is unmapped
// and no longer active.
void on_close(Xv_opaque w) {
  ++closed;
  closed_off_screen = w->v.sframe.mapped == 0 && active_w != w;
}

TEST_F(Stack, TheFirstFrameIsItsOwnRingAndClosingPaintsTheBackground) {
  const auto background = screen();
  Xv_opaque f = make(50, 50, 200, 100);
  open_window(f);
  EXPECT_EQ(xv_ok, 1);
  EXPECT_EQ(f->v.sframe.over, f);
  EXPECT_EQ(f->v.sframe.under, f);
  // Only background lies beneath, which can be painted afresh, so no picture is kept.
  EXPECT_EQ(f->v.sframe.Pw, nullptr);
  EXPECT_EQ(f->v.sframe.mapped, 1);
  closed = 0;
  f->notify_handler = on_close;
  close_window(f);
  EXPECT_EQ(screen(), background);
  EXPECT_EQ(xv_end, 1);
  EXPECT_EQ(active_w, nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(closed_off_screen);
  close_window(f);
  EXPECT_EQ(closed, 1) << "closing a closed frame calls nothing";
}

TEST_F(Stack, AnOverlappingFrameSavesWhatItCoversAndPutsItBack) {
  Xv_opaque a = make(50, 50, 200, 100, "a");
  Xv_opaque b = make(100, 80, 200, 100, "b");
  Xv_opaque c = make(400, 300, 100, 100, "c");
  open_window(a);
  const auto with_a = screen();
  open_window(b);
  EXPECT_NE(b->v.sframe.Pw, nullptr);
  open_window(c);
  EXPECT_EQ(c->v.sframe.Pw, nullptr) << "nothing beneath c";
  close_window(c);
  close_window(b);
  EXPECT_EQ(screen(), with_a);
  EXPECT_EQ(active_w, a);
}

TEST_F(Stack, RaisingLiftsOnlyTheFramesThatOverlap) {
  // P overlaps R only; Q lies apart from both.
  Xv_opaque P = make(10, 10, 150, 100, "P");
  Xv_opaque Q = make(400, 10, 150, 100, "Q");
  Xv_opaque R = make(100, 60, 150, 100, "R");
  open_window(P);
  open_window(Q);
  open_window(R);
  // Comparing the pointer as well as the pixels shows that Q kept its own picture and was not
  // lifted and saved again.
  const ptrfig q_picture = Q->v.sframe.Pw;
  std::vector<std::uint8_t> q_pixels;
  for (int y = 10; y <= 110; ++y)
    for (int x = 400; x <= 550; ++x) q_pixels.push_back(static_cast<std::uint8_t>(pixel(x, y)));
  open_window(P);
  EXPECT_EQ(active_w, P);
  EXPECT_EQ(ring(), (std::vector<Xv_opaque>{Q, R, P}));
  EXPECT_EQ(Q->v.sframe.Pw, q_picture);
  std::size_t i = 0;
  for (int y = 10; y <= 110; ++y)
    for (int x = 400; x <= 550; ++x) ASSERT_EQ(pixel(x, y), q_pixels[i++]);
  // P is whole on top: its title bar runs across R.
  EXPECT_EQ(pixel(10 + 150, 60 + 20), c_shadow) << "P's right edge over R";
  open_window(P);
  EXPECT_EQ(xv_ok, 1) << "raising the top frame changes nothing";
}

TEST_F(Stack, RaisingAndClosingAreExact) {
  Xv_opaque a = make(20, 20, 300, 200, "a");
  Xv_opaque b = make(120, 100, 300, 200, "b");
  Xv_opaque c = make(60, 150, 200, 200, "c");
  open_window(a);
  const auto a_alone = screen();
  open_window(b);
  const auto a_b = screen();
  open_window(c);
  const auto a_b_c = screen();
  open_window(a);  // a to the top
  open_window(b);
  open_window(c);  // c, b, a raised back in their first order
  EXPECT_EQ(screen(), a_b_c);
  Back();  // c to the bottom
  open_window(c);
  EXPECT_EQ(screen(), a_b_c);
  close_window(c);
  EXPECT_EQ(screen(), a_b);
  // From here the stack, bottom first, goes a b c, then a c, a c b, a b and finally a alone.
  open_window(c);
  close_window(b);  // covered: raised first, then taken away
  open_window(b);
  close_window(c);
  close_window(b);
  EXPECT_EQ(screen(), a_alone);
}

TEST_F(Stack, BackWithOneFrameLeavesIt) {
  Xv_opaque a = make(20, 20, 300, 200);
  open_window(a);
  const auto before = screen();
  Back();
  EXPECT_EQ(active_w, a);
  EXPECT_EQ(screen(), before);
}

TEST_F(Stack, XvSetOpensTheFrameOfAClosedControlAndRetitles) {
  Xv_opaque a = make(20, 20, 300, 200, "a");
  Xv_opaque btn = xv_create(button);
  std::strcpy(btn->xv_label, "GO");
  Xv_opaque m = xv_create(menu);
  xv_set(m, "menu title");
  EXPECT_STREQ(m->xv_label, "menu title");
  EXPECT_EQ(a->v.sframe.mapped, 0) << "a menu is only retitled";
  // Unlike the menu, the button belongs to a frame that is shown, so setting its label opens that
  // frame.
  xv_set(btn, "GONE");
  EXPECT_EQ(a->v.sframe.mapped, 1);
  EXPECT_EQ(active_w, a);
  // Four characters of 8 pixels plus 4 make an extent of 36.
  EXPECT_EQ(btn->dx, 8 * 4 + 4);
  xv_set(a, "new title");
  EXPECT_STREQ(a->xv_label, "new title");
}

TEST_F(Stack, MouseObjectPlacesThePointer) {
  Xv_opaque f = make(100, 50, 200, 100);
  Xv_opaque b = xv_create(button);
  b->x = 20;
  b->y = 0;
  std::strcpy(b->xv_label, "STOP");
  f->v.sframe.mouse_obj = b;
  open_window(f);
  input::mouse_read();
  // The button's centre: 100 for the frame, 5 to its client area, 20 for b->x and half of the
  // extent 36 give 143. Down the screen, 50 + 22 + 0 + 6 give 78.
  EXPECT_EQ(input::mousex, 143);
  EXPECT_EQ(input::mousey, 78);
  close_window(f);
  f->v.sframe.mouse_obj = f;
  open_window(f);
  input::mouse_read();
  // With the frame as its own target the pointer goes to the middle of the title bar: 100 + 200 /
  // 2 across, and 11 rows below the top at 50.
  EXPECT_EQ(input::mousex, 200);
  EXPECT_EQ(input::mousey, 61);
}

// With the flag set, even a frame with no other beneath it must save a picture. The flag is a
// global, so the test puts it back.
TEST_F(Stack, WallpaperMakesEveryOpeningSave) {
  wallpaper = 1;
  Xv_opaque f = make(100, 50, 200, 100);
  open_window(f);
  EXPECT_NE(f->v.sframe.Pw, nullptr);
  close_window(f);
  wallpaper = 0;
}

class Shortage : public test::Toolkit {
 protected:
  // At two pixels a byte a 601 x 401 picture takes 301 * 401 = 120701 bytes, more than the whole
  // heap of 102400.
  Shortage() : Toolkit(true, 100 * 1024) {}
};

TEST_F(Shortage, RefusalsBeepAndChangeNothing) {
  // Two large overlapping frames: the second needs a 120 KB picture.
  Xv_opaque a = frame_at(0, 0, 600, 400);
  Xv_opaque b = frame_at(20, 20, 600, 400);
  open_window(a);
  ASSERT_EQ(xv_ok, 1);
  const auto before = screen();
  const pc::Nanos t0 = machine.clock().now();
  open_window(b);
  EXPECT_EQ(xv_ok, 0);
  // Sounding the beep takes device time, so the clock shows that it happened.
  EXPECT_GE(machine.clock().now() - t0, 10 * pc::kMillisecond) << "the beep";
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(active_w, a);
  EXPECT_EQ(a->v.sframe.over, a);
  EXPECT_EQ(b->v.sframe.mapped, 0);
  xv_set(b, "label only");
  EXPECT_STREQ(b->xv_label, "label only");
  EXPECT_EQ(screen(), before);
}

}  // namespace

namespace {

using namespace toolkit;

class ShortRaise : public test::Toolkit {
 protected:
  // One 401 x 301 picture takes 201 * 301 = 60501 bytes, so the heap of 102400 has room for one
  // but not for two.
  ShortRaise() : Toolkit(true, 100 * 1024) {}
};

TEST_F(ShortRaise, RaisingWithoutRoomForThePicturesIsRefused) {
  // Each 400 x 300 frame's picture takes about 60 KB: the second opening fits,
  // raising the first would need another 60 KB.
  Xv_opaque a = frame_at(0, 0, 400, 300);
  Xv_opaque b = frame_at(100, 100, 400, 300);
  open_window(a);
  open_window(b);
  ASSERT_EQ(xv_ok, 1);
  const auto before = screen();
  open_window(a);
  EXPECT_EQ(xv_ok, 0);
  EXPECT_EQ(active_w, b);
  EXPECT_EQ(b->v.sframe.over, a);
  EXPECT_EQ(screen(), before);
  // With two frames, sending b to the back would leave a on top, the same order as the refused
  // raise, and it is refused too.
  Back();
  EXPECT_EQ(xv_ok, 0);
  EXPECT_EQ(active_w, b);
  EXPECT_EQ(screen(), before);
}

}  // namespace
