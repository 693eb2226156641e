// The main frame and the graph window as a user handles them with the mouse
// driver: opening, closing, raising, moving and resizing, each checked on
// the screen against what it showed before.
#include <gtest/gtest.h>

#include "e2e/shots.h"

namespace {

using e2e::Rect;

constexpr Rect kMainFrame{0, 0, 639, 250};
constexpr Rect kGraphFrame{0, 0, 639, 335};
constexpr const char* kMainTitle = "Sonovia 1.43  ";
constexpr const char* kGraphTitle = "Graph";

const std::string kAfterTitle = "wait 2700\n";
const std::string kOpenGraph = "key F9\nwait 100\n";

struct Point {
  int x = 0, y = 0;
};

std::string mouse(Point p) {
  return "mouse " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 50\n";
}

// A left-button drag by the real pointer, the way a hand does it.
std::string drag(Point from, Point to) {
  return mouse(from) + "press left\nwait 50\n" + mouse(to) + "release left\nwait 100\n";
}

std::string click(Point at, const char* button) {
  return mouse(at) + "click " + button + "\nwait 100\n";
}

std::function<int(int, int)> shown(const pc::ComposedFrame& f) {
  return [&f](int x, int y) { return e2e::pixel(f, x, y); };
}

// The screen before the graph window was first opened, and with it open.
class Frames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    reference = new e2e::ScriptRun(kAfterTitle + "shot before.png\n" + kOpenGraph +
                                   "shot graph.png\n" + "key Esc\nwait 100\nshot closed.png\n");
  }
  static void TearDownTestSuite() {
    delete reference;
    reference = nullptr;
  }
  static const pc::ComposedFrame& before() { return reference->shot("before.png"); }
  static const pc::ComposedFrame& graph() { return reference->shot("graph.png"); }

  static e2e::ScriptRun* reference;
};
e2e::ScriptRun* Frames::reference = nullptr;

TEST_F(Frames, F9OpensTheGraphWindowOverTheMainFrameAndEscClosesIt) {
  EXPECT_FALSE(reference->result().timed_out);
  EXPECT_EQ(reference->result().status, 0) << reference->result().err;
  EXPECT_EQ(e2e::frame_shown(before(), kMainFrame, kMainTitle), "");
  EXPECT_EQ(e2e::frame_shown(graph(), kGraphFrame, kGraphTitle), "");
  // Its client area: the column of buttons, beside it the canvas with the
  // empty graph: black, with the yellow level axis.
  EXPECT_EQ(e2e::graphics_text(graph(), 8, 25 + 20, 1, e2e::kBlack), "T");
  EXPECT_EQ(e2e::pixel(graph(), 320, 200), e2e::kBlack);
  EXPECT_EQ(e2e::pixel(graph(), 18 + 22, 23 + 100), 14);
  EXPECT_EQ(e2e::differences(graph(), before(), kGraphFrame), "") << "outside the graph window";
  EXPECT_EQ(e2e::differences(reference->shot("closed.png"), before()), "");
}

// Every way of closing the graph window gives back the screen it covered.
TEST_F(Frames, ClosingTheGraphWindowRestoresTheScreen) {
  struct Case {
    const char* how;
    std::string script;
  };
  const Case cases[] = {
      {"Esc", "key Esc\nwait 100\n"},
      {"middle button on its title bar (adjust_exit 1)", click({300, 10}, "middle")},
      {"middle button on its left border", click({2, 200}, "middle")},
      {"its - button", click({8, 25}, "left")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + "shot open.png\n" + c.script +
                       "shot closed.png\n");
    EXPECT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_EQ(e2e::differences(run.shot("open.png"), graph()), "");
    EXPECT_EQ(e2e::differences(run.shot("closed.png"), before()), "");
  }
}

// The main frame has adjust_exit 0: the middle button leaves it open, and
// the program goes on (closing its last frame would end it).
TEST_F(Frames, MiddleButtonLeavesTheMainFrameOpen) {
  e2e::ScriptRun run(kAfterTitle + click({300, 10}, "middle") + click({320, 100}, "middle") +
                     "shot after.png\n" + kOpenGraph + "shot graph.png\n");
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  EXPECT_EQ(e2e::differences(run.shot("after.png"), before()), "");
  EXPECT_EQ(e2e::differences(run.shot("graph.png"), graph()), "");
}

TEST_F(Frames, DragsMoveOrResizeTheFrontFrame) {
  enum class Kind { Move, Resize };
  struct Case {
    const char* what;
    bool graph_open;
    Point from, to;
    Kind kind;
    Rect result;
  };
  // clang-format off
  const Case cases[] = {
      {"graph window by its title, 100 down",
       true, {300, 10}, {300, 110}, Kind::Move, {0, 100, 639, 335}},
      {"graph window past the bottom edge stops there",
       true, {300, 10}, {300, 400}, Kind::Move, {0, 144, 639, 335}},
      {"graph window past the top left corner stays",
       true, {300, 10}, {100, 0}, Kind::Move, kGraphFrame},
      {"graph window pressed and released in place",
       true, {300, 10}, {300, 10}, Kind::Move, kGraphFrame},
      {"graph window by its corner inwards: its minimum",
       true, {635, 331}, {535, 231}, Kind::Resize, kGraphFrame},
      {"graph window by its corner, 100 down",
       true, {635, 331}, {635, 431}, Kind::Resize, {0, 0, 639, 435}},
      {"main frame by its title, 100 down",
       false, {300, 10}, {300, 110}, Kind::Move, {0, 100, 639, 250}},
      {"main frame by its corner inwards",
       false, {630, 241}, {330, 141}, Kind::Resize, {0, 0, 339, 150}},
      {"main frame 10 px from its corner is moved, not resized",
       false, {629, 245}, {629, 265}, Kind::Move, {0, 20, 639, 250}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::ScriptRun run(kAfterTitle + (c.graph_open ? kOpenGraph : "") + "shot start.png\n" +
                       drag(c.from, c.to) + "shot end.png\n");
    EXPECT_EQ(run.result().status, 0) << run.result().err;
    const pc::ComposedFrame& start = c.graph_open ? graph() : before();
    const Rect frame = c.graph_open ? kGraphFrame : kMainFrame;
    const char* title = c.graph_open ? kGraphTitle : kMainTitle;
    // What lies beneath the front frame: the main frame and the background,
    // or the background alone.
    const std::function<int(int, int)> beneath =
        c.graph_open ? shown(before()) : std::function<int(int, int)>(e2e::hatch);
    ASSERT_EQ(e2e::differences(run.shot("start.png"), start), "");
    const pc::ComposedFrame& end = run.shot("end.png");
    EXPECT_EQ(e2e::frame_shown(end, c.result, title), "");
    if (c.kind == Kind::Move) {
      EXPECT_EQ(e2e::differences(end, e2e::moved(start, frame, c.result, beneath)), "");
      continue;
    }
    // A resized frame is drawn anew: around it, what it left uncovered.
    EXPECT_EQ(e2e::differences(end,
                               [&](int x, int y) {
                                 if (c.result.contains(x, y)) return e2e::pixel(end, x, y);
                                 return frame.contains(x, y) ? beneath(x, y)
                                                             : e2e::pixel(start, x, y);
                               }),
              "");
    // The same, but for the canvas's corner: pointer events over the graph
    // put the dot there that stands for the last cursor mark, until a
    // repaint.
    if (c.result.dx == frame.dx && c.result.dy == frame.dy) {
      EXPECT_EQ(e2e::differences(end, start, Rect{18, 23, 0, 0}), "") << "drawn anew, the same";
    }
  }
}

TEST_F(Frames, ResizedGraphWindowStretchesItsCanvas) {
  e2e::ScriptRun run(kAfterTitle + kOpenGraph + drag({635, 331}, {635, 431}) + "shot end.png\n");
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& end = run.shot("end.png");
  // The canvas fills the client area: the graph (black, its grid and axis)
  // down to the canvas's edge, 5 px inside the frame's bottom, then the
  // client area's grey margin.
  for (int y = 200; y <= 435 - 5; ++y) ASSERT_NE(e2e::pixel(end, 320, y), e2e::kGrey) << y;
  EXPECT_EQ(e2e::pixel(end, 320, 435 - 4), e2e::kGrey);
}

// A press on a covered frame brings it to the front, as it was; its picture
// is carried, not redrawn.
TEST_F(Frames, LeftClickRaisesACoveredFrame) {
  e2e::ScriptRun run(kAfterTitle + kOpenGraph + drag({300, 10}, {300, 110}) +
                     "shot graph_front.png\n" + click({300, 10}, "left") + "shot main_front.png\n" +
                     click({320, 300}, "left") + "shot graph_again.png\n");
  EXPECT_EQ(run.result().status, 0) << run.result().err;
  const pc::ComposedFrame& graph_front = run.shot("graph_front.png");
  EXPECT_EQ(e2e::differences(run.shot("main_front.png"),
                             [&](int x, int y) {
                               return kMainFrame.contains(x, y) ? e2e::pixel(before(), x, y)
                                                                : e2e::pixel(graph_front, x, y);
                             }),
            "");
  EXPECT_EQ(e2e::differences(run.shot("graph_again.png"), graph_front), "");
}

// Alt-X ends the program at once, with status 0, whoever drives the pointer.
TEST_F(Frames, AltXEndsTheProgram) {
  const std::vector<std::string> modes[] = {{}, {"--no-mouse"}};
  for (const auto& extra : modes) {
    SCOPED_TRACE(extra.empty() ? "mouse driver" : "no mouse");
    e2e::ScriptRun run(kAfterTitle + kOpenGraph + "key Alt-X\nwait 100\nshot never.png\n", extra);
    EXPECT_FALSE(run.result().timed_out);
    EXPECT_EQ(run.result().status, 0) << run.result().err;
    EXPECT_FALSE(run.has_shot("never.png"));
  }
}

}  // namespace
