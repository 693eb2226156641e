// The event loop, driven by scripted host input: event codes, routing to
// controls and frames, raising, moving, resizing and closing.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/script.h"
#include "pc/display/graphics.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// One handler call, with the event globals copied at that moment because the loop overwrites them
// for the next event. All three recorders append to one list, so a test can check the order
// between interposer, notify and event handlers.
struct Call {
  std::string what;
  int code, locx, locy;
};
// Global because the handlers are plain functions with no place for a context. The Loop
// constructor empties it, and a test that runs the loop twice clears it in between when the second
// run's calls must stand alone.
std::vector<Call> calls;

// Takes no widget, so its entries carry a fixed name; the other two recorders add the widget's
// label.
void record_interposer() {
  calls.push_back({"interposer", ie_code, ie_locx, ie_locy});
}
void record_notify(Xv_opaque w) {
  calls.push_back({std::string("notify ") + w->xv_label, ie_code, ie_locx, ie_locy});
}
void record_event(Xv_opaque w) {
  calls.push_back({std::string("event ") + w->xv_label, ie_code, ie_locx, ie_locy});
}

// Samples a pixel at a device time, to see what the screen showed meanwhile.
struct Sampler final : pc::ServiceClient {
  Sampler(pc::Machine& m, pc::Nanos at, int x, int y) : m(m), at(at), x(x), y(y) {}
  // The first call at or after the chosen time takes the sample and later ones leave it alone, so
  // the colour is from one moment even though serve keeps being called.
  void serve(pc::Nanos now) override {
    if (!taken && now >= at) {
      colour = m.screen().pixel(x, y);
      taken = true;
    }
  }
  pc::Machine& m;
  pc::Nanos at;
  // Stays -1 if the time never comes, which keeps a missed sample from passing for a drawn colour.
  int x, y, colour = -1;
  bool taken = false;
};

class Loop : public test::Toolkit {
 protected:
  // The heap is 8 MiB unless a subclass asks for less, as ShortMove does to make memory run out.
  explicit Loop(std::size_t heap = 8u << 20) : Toolkit(true, heap) { calls.clear(); }

  Xv_opaque make(int x, int y, int dx, int dy, const char* label) {
    Xv_opaque f = frame_at(x, y, dx, dy, label);
    f->event_handler = record_event;
    return f;
  }
  // The button goes to the frame made last, so call this right after make() for the frame that is
  // to hold it. The label is copied unchecked and must fit xv_label.
  Xv_opaque make_button(int x, int y, const char* label) {
    Xv_opaque b = xv_create(button);
    b->x = x;
    b->y = y;
    std::strcpy(b->xv_label, label);
    b->notify_handler = record_notify;
    b->event_handler = record_event;
    return b;
  }
  // Runs the loop on `f` until the last frame closes or the script ends.
  void run(Xv_opaque f, const std::string& text, bool record = true) {
    std::istringstream in(text);
    machine.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
    try {
      // With record on, the frame is opened and the interposer installed before the loop starts.
      // With it off, the caller has opened the frame already or leaves that to xv_main_loop.
      if (record) {
        open_window(f);
        interposer = record_interposer;
      }
      xv_main_loop(f);
      // Reached only when the loop returns by itself. A script that runs out leaves by ProgramExit
      // and skips this line, so the flag tells the two endings apart.
      ended_by_close = true;
    } catch (const pc::ProgramExit&) {
    }
  }
  std::vector<int> interposed() const {
    std::vector<int> codes;
    for (const Call& c : calls)
      if (c.what == "interposer") codes.push_back(c.code);
    return codes;
  }
  bool ended_by_close = false;
};

TEST_F(Loop, EventCodes) {
  // Pointer events outside the frame: a press on it would start a move.
  Xv_opaque f = make(0, 0, 300, 200, "f");
  // The expected codes follow the script in order: Enter 13, F1 2059, a move with no button 256,
  // right press 1002, a move with right held 257, right release 1020, left press 1001, left
  // release 1010, Alt-X 2045.
  run(f,
      "key Enter\nwait 50\nkey F1\nwait 50\nmouse 400 400\nwait 50\npress right\nwait 50\n"
      "mouse 410 410\nwait 50\nrelease right\nwait 50\npress left\nwait 50\nrelease left\nwait 50\n"
      "key Alt-X\nwait 50\n");
  EXPECT_EQ(interposed(), (std::vector<int>{13, 2059, 256, 1002, 257, 1020, 1001, 1010, 2045}));
}

TEST_F(Loop, AButtonIsPushedUntilReleaseThenNotifiedThenGivenTheEvent) {
  Xv_opaque f = make(100, 100, 300, 200, "f");
  Xv_opaque b = make_button(10, 10, "B");
  // The button's screen corner is (115, 132); its face (117, 134).
  Sampler during(machine, 230 * pc::kMillisecond, 117, 134);
  machine.attach(during);
  run(f,
      "mouse 120 136\nwait 100\npress left\nwait 100\nmouse 300 300\nwait 100\nrelease left\nwait "
      "100\n");
  // The machine was given a reference to a local, so it must let go before the test returns.
  machine.detach(during);
  EXPECT_EQ(during.colour, c_active) << "drawn pressed while held, even with the pointer gone";
  EXPECT_EQ(pixel(117, 134), c_normal) << "raised again";
  std::vector<std::string> order;
  // Moves and the release are dropped. The notify and event handlers run after the release yet
  // still see the code of the press, which is why this filter finds them.
  for (const Call& c : calls)
    if (c.code == kLeftPressed) order.push_back(c.what);
  EXPECT_EQ(order, (std::vector<std::string>{"interposer", "notify B", "event B"}));
  // One character of 8 pixels plus 4.
  EXPECT_EQ(b->dx, 12);
}

TEST_F(Loop, KeysAndRightPressesGoToTheControlUnderThePointer) {
  Xv_opaque f = make(100, 100, 300, 200, "f");
  make_button(10, 10, "B");
  run(f,
      "mouse 120 137\nwait 50\nkey x\nwait 50\npress right\nwait 50\nrelease right\nwait 50\n"
      "mouse 5 5\nwait 50\nkey y\nwait 50\n");
  std::vector<std::string> seen;
  for (const Call& c : calls)
    if (c.what != "interposer" && (c.code == 'x' || c.code == kRightPressed || c.code == 'y'))
      seen.push_back(c.what + " " + std::to_string(c.code) + " " + std::to_string(c.locx) + "," +
                     std::to_string(c.locy));
  // (120, 137) is (5, 5) inside the button; over no frame a key reaches only the interposer.
  EXPECT_EQ(seen, (std::vector<std::string>{"event B 120 5,5", "event B 1002 5,5"}));
  // Counts 'y' from every recorder, so a total of 1 proves the key did arrive and that no handler
  // got it as well.
  int ys = 0;
  for (const Call& c : calls) ys += c.code == 'y';
  EXPECT_EQ(ys, 1);
}

TEST_F(Loop, APressOnACoveredFramesButtonRaisesItAndPushesTheButton) {
  Xv_opaque back = make(100, 100, 300, 200, "back");
  make_button(10, 10, "B");
  Xv_opaque front = make(300, 150, 300, 200, "front");
  open_window(back);
  open_window(front);
  // The point lies on the part of the back frame that the front one, starting at x 300, leaves
  // visible.
  run(front, "mouse 120 136\nwait 50\npress left\nwait 50\nrelease left\nwait 50\n");
  EXPECT_EQ(active_w, back);
  int interposed_presses = 0, notified = 0;
  for (const Call& c : calls) {
    interposed_presses += c.what == "interposer" && c.code == kLeftPressed;
    notified += c.what == "notify B";
  }
  // Raising the frame must not send the same press through the interposer a second time.
  EXPECT_EQ(interposed_presses, 1);
  EXPECT_EQ(notified, 1);
}

TEST_F(Loop, TheMiddleButtonClosesWhatMayBeClosed) {
  Xv_opaque keep = make(0, 0, 300, 200, "keep");
  // With adjust_exit 0 the middle button leaves the frame mapped, so the loop goes on until the
  // script ends.
  keep->v.sframe.adjust_exit = 0;
  run(keep, "mouse 50 50\nwait 50\npress middle\nwait 50\nrelease middle\nwait 50\n");
  EXPECT_EQ(keep->v.sframe.mapped, 1);
  EXPECT_FALSE(ended_by_close);

  calls.clear();
  Xv_opaque go = make(320, 0, 300, 200, "go");
  // The first run has already moved the clock, so the time is counted from now. The press is at
  // about 50 ms and the release at 150; 80 falls between them.
  Sampler held(machine, machine.clock().now() + 80 * pc::kMillisecond, 400, 100);
  machine.attach(held);
  close_window(keep);
  // Closing the only open frame ends a loop, so the end flag is cleared before a new loop is
  // started.
  xv_end = 0;
  run(go, "mouse 400 100\nwait 50\npress middle\nwait 100\nrelease middle\nwait 50\n", false);
  machine.detach(held);
  EXPECT_EQ(held.colour, c_normal) << "still open while the button is held";
  EXPECT_EQ(go->v.sframe.mapped, 0);
  EXPECT_TRUE(ended_by_close) << "closing the last frame ends the loop";
}

TEST_F(Loop, DraggingTheTitleBarMovesTheFrameAndItsOutput) {
  Xv_opaque f = make(100, 100, 200, 100, "f");
  Xv_opaque c = xv_create(canvas);
  (void)c;
  run(f,
      "mouse 150 105\nwait 50\npress left\nwait 50\nmouse 250 105\nwait 50\nrelease left\nwait "
      "50\n");
  EXPECT_EQ(f->x, 200);
  EXPECT_EQ(f->y, 100);
  // The frame's new x, the canvas's x of 0 and a 6 pixel inset: the output area must move along
  // with the frame, or drawing would land at the old place.
  EXPECT_EQ(f->v.sframe.gr_out.left, 200 + 0 + 6);
  EXPECT_EQ(pixel(200, 100), c_light) << "drawn at its new place";
  // Beyond the right edge it stops at the edge.
  calls.clear();
  // The drag of 389 pixels would put the left edge at 589 and the right one at 789, so the frame
  // is held at 639 - 200 = 439.
  run(f,
      "mouse 250 105\nwait 50\npress left\nwait 50\nmouse 639 105\nwait 50\nrelease left\nwait "
      "50\n",
      false);
  EXPECT_EQ(f->x, 639 - 200);
}

TEST_F(Loop, DraggingTheCornerResizesNotBelowTheMinimum) {
  Xv_opaque f = make(100, 100, 200, 150, "f");
  f->v.sframe.dxmin = 120;
  f->v.sframe.dymin = 80;
  Xv_opaque c = xv_create(canvas);
  // The corner is at (300, 250) and is gripped 3 pixels inside it. The drag of 40 by 20 is added
  // to the size: 200 + 40 = 240 and 150 + 20 = 170.
  run(f,
      "mouse 297 247\nwait 50\npress left\nwait 50\nmouse 337 267\nwait 50\nrelease left\nwait "
      "50\n");
  EXPECT_EQ(f->dx, 240);
  EXPECT_EQ(f->dy, 170);
  EXPECT_EQ(c->dx, 240 - 10) << "the canvas follows";
  // The drag of -237 by -167 would leave a frame of 3 by 3, so both minimums apply.
  run(f,
      "mouse 337 267\nwait 50\npress left\nwait 50\nmouse 100 100\nwait 50\nrelease left\nwait "
      "50\n",
      false);
  EXPECT_EQ(f->dx, 120);
  EXPECT_EQ(f->dy, 80);
}

TEST_F(Loop, ReleasingWhereItWasPressedChangesNothing) {
  Xv_opaque f = make(100, 100, 200, 150, "f");
  open_window(f);
  // The whole screen is compared, so a trace left anywhere by the press on the title bar would
  // show.
  const auto before = screen();
  run(f, "mouse 150 105\nwait 50\npress left\nwait 50\nrelease left\nwait 50\n");
  EXPECT_EQ(f->x, 100);
  EXPECT_EQ(screen(), before);
}

class ShortMove : public Loop {
 protected:
  // 100 KiB is enough to open both frames, but not for the pictures a move of one of them needs.
  ShortMove() : Loop(100 * 1024) {}
};

TEST_F(ShortMove, AMoveWithoutRoomForThePicturesIsRefused) {
  Xv_opaque a = make(0, 0, 400, 300, "a");
  Xv_opaque b = make(100, 100, 400, 300, "b");
  open_window(a);
  open_window(b);
  // Makes sure both frames opened without a refusal, so the refusal tested below is that of the
  // move.
  ASSERT_EQ(xv_ok, 1);
  const auto before = screen();
  // If it were carried out, the drag of -50 by -15 would put the frame at (50, 85).
  run(b,
      "mouse 300 105\nwait 50\npress left\nwait 50\nmouse 250 90\nwait 50\nrelease left\nwait 50\n",
      false);
  EXPECT_EQ(b->x, 100);
  EXPECT_EQ(b->y, 100);
  EXPECT_EQ(active_w, b);
  EXPECT_EQ(screen(), before);
}

}  // namespace
