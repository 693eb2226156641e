// Thousands of random opens, closes, raises, sends to the back and moves of
// overlapping frames through the real event loop. After every event the
// screen must equal a repaint of the open frames from the bottom up, and
// every frame's saved picture what lies beneath it.
#include <cstring>
#include <random>
#include <vector>

#include "pc/display/graphics.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// Five overlapping frames are photographed one at a time, then Player injects random input while
// the toolkit's own loop runs. On each event interpose first calls check, which rebuilds the
// expected screen from background and looks, and only then opens, closes or restacks a frame by
// key. Both must therefore be captured before play starts. The functions share their state through
// the globals below, since interpose takes no arguments. The first failure stops further checks
// and ends the loop; otherwise Player ends it by throwing Finished.
constexpr int kFrames = 5;
constexpr pc::Nanos kStep = 20 * pc::kMillisecond;

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;
};

Xv_opaque frames[kFrames];
Picture looks[kFrames];
std::vector<std::uint8_t> background;
pc::Machine* machine_ptr = nullptr;
int checks = 0;
// Empty while everything matches; the first mismatch is kept and later checks return at once.
std::string failure;
std::vector<std::string> recent;  // the last events, for the failure message

std::string describe() {
  std::string s;
  for (const auto& r : recent) s += "\n  " + r;
  return s;
}

// repaint uses the result as an index without testing for -1, so the ring may hold only frames
// from this array.
int index_of(Xv_opaque f) {
  for (int i = 0; i < kFrames; ++i)
    if (frames[i] == f) return i;
  return -1;
}

// The frames from the bottom of the ring up.
std::vector<Xv_opaque> ring() {
  std::vector<Xv_opaque> r;
  if (!active_w) return r;
  // The list is circular with active_w on top, so the frame after it is the bottom one. A single
  // open frame must point to itself for the walk to end.
  Xv_opaque p = active_w->v.sframe.over;
  for (;;) {
    r.push_back(p);
    if (p == active_w) break;
    p = p->v.sframe.over;
  }
  return r;
}

// Paints the lowest `upto` frames over the background at their present positions: all of them give
// the expected screen, k of them give what lies beneath frame k. There is no clipping, so frames
// must lie wholly on the screen.
std::vector<std::uint8_t> repaint(const std::vector<Xv_opaque>& bottom_up, std::size_t upto) {
  std::vector<std::uint8_t> s = background;
  for (std::size_t i = 0; i < upto; ++i) {
    Xv_opaque f = bottom_up[i];
    const Picture& look = looks[index_of(f)];
    for (int y = 0; y < look.h; ++y)
      for (int x = 0; x < look.w; ++x) s[(f->y + y) * 640 + f->x + x] = look.px[y * look.w + x];
  }
  return s;
}

// A saved picture's pixels, block by block (two pixels a byte after the two
// extent words).
std::vector<std::uint8_t> decode(ptrfig p, int w, int h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
  int row0 = 0;
  // `blocks` is the highest index, not a count, hence the <=. Each block holds a band of rows, and
  // row0 is where its band starts.
  for (int b = 0; b <= p->blocks; ++b) {
    const auto* img = static_cast<const std::uint8_t*>(p->v[b]);
    // The extents are stored low byte first and one less than the size: bytes 44 and 1 give 300,
    // so 301 pixels.
    const int bw = (img[0] | img[1] << 8) + 1, bh = (img[2] | img[3] << 8) + 1;
    // An odd width still takes a whole last byte: 301 pixels need 151 bytes a row.
    const int stride = (bw + 1) / 2;
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) {
        const std::uint8_t byte = img[4 + y * stride + x / 2];
        // The left pixel of each pair is in the high four bits.
        out[(row0 + y) * w + x] = x % 2 ? byte & 15 : byte >> 4;
      }
    row0 += bh;
  }
  return out;
}

void check() {
  if (!failure.empty()) return;
  ++checks;
  const std::vector<Xv_opaque> r = ring();
  const std::uint8_t* actual = machine_ptr->screen().pixels();
  const std::vector<std::uint8_t> expected = repaint(r, r.size());
  for (int i = 0; i < 640 * 480; ++i)
    if (actual[i] != expected[i]) {
      failure = "screen differs at " + std::to_string(i % 640) + "," + std::to_string(i / 640) +
                " after " + std::to_string(checks) + " checks: " + std::to_string(actual[i]) +
                " not " + std::to_string(expected[i]) + describe();
      for (Xv_opaque f : r)
        failure += "\n  now " + std::to_string(index_of(f)) + "@" + std::to_string(f->x) + "," +
                   std::to_string(f->y) + (f->v.sframe.Pw ? "s" : "");
      return;
    }
  for (std::size_t k = 0; k < r.size(); ++k) {
    Xv_opaque f = r[k];
    const std::vector<std::uint8_t> below = repaint(r, k);
    // dx and dy are offsets of the last column and row, so a dx of 300 means 301 pixels.
    const int w = f->dx + 1, h = f->dy + 1;
    // A frame with a saved picture must hold exactly what is beneath it. One without is accepted
    // only if its whole area below is bare background, as closing it would have nothing else to
    // bring back.
    if (f->v.sframe.Pw != nullptr) {
      const std::vector<std::uint8_t> saved = decode(f->v.sframe.Pw, w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (saved[y * w + x] != below[(f->y + y) * 640 + f->x + x]) {
            failure = std::string("picture under ") + f->xv_label + " differs after " +
                      std::to_string(checks) + " checks";
            return;
          }
    } else {
      for (int y = f->y; y <= f->y + f->dy; ++y)
        for (int x = f->x; x <= f->x + f->dx; ++x)
          if (below[y * 640 + x] != background[y * 640 + x]) {
            failure =
                std::string("nothing saved under ") + f->xv_label + " though a frame lies there";
            return;
          }
    }
  }
}

void interpose() {
  // Checking before acting tests the result of the previous event. This event is added to `recent`
  // afterwards, so in a failure message the last event listed is the one handled just before the
  // mismatch showed.
  check();
  std::string ring_text;
  for (Xv_opaque f : ring())
    ring_text += " " + std::to_string(index_of(f)) + "@" + std::to_string(f->x) + "," +
                 std::to_string(f->y) + (f->v.sframe.Pw ? "s" : "");
  recent.push_back("event " + std::to_string(ie_code) + " at " + std::to_string(input::mousex) +
                   "," + std::to_string(input::mousey) + " ring" + ring_text);
  if (recent.size() > 8) recent.erase(recent.begin());
  if (ie_code >= '0' && ie_code < '0' + kFrames) open_window(frames[ie_code - '0']);
  if (ie_code >= 'a' && ie_code < 'a' + kFrames) close_window(frames[ie_code - 'a']);
  // active_w is tested again because the close above may have removed the last frame; for 'b' both
  // lines run, the close on frames[1].
  if (ie_code == 'b' && active_w) Back();
}

// Feeds one random action every kStep: keys for the interposer, clicks on
// frames, drags of title bars, middle clicks.
struct Finished {};

class Player final : public pc::ServiceClient {
 public:
  Player(pc::Machine& m, unsigned seed, int actions) : m_(m), rng_(seed), left_(actions) {}
  void serve(pc::Nanos now) override {
    if (now < next_) return;
    // The exception passes out through xv_main_loop to the catch in the test body.
    if (done()) throw Finished{};  // the loop would wait for ever
    next_ = now + kStep;
    // Queued events go first, one per step, so press, move and release reach the toolkit 20 ms
    // apart and no new action starts in the middle of a drag.
    if (!pending_.empty()) {
      m_.mouse().on_event(pending_.front());
      pending_.erase(pending_.begin());
      return;
    }
    --left_;
    const int kind = pick(0, 9);
    // With no frame open there is nothing to click, so the action is a key whatever kind was
    // drawn.
    if (kind <= 4 || !active_w) {
      base::KeyStroke k;
      const int which = pick(0, 2);
      k.ch = which == 0   ? U'0' + pick(0, kFrames - 1)
             : which == 1 ? U'a' + pick(0, kFrames - 1)
                          : U'b';
      m_.keyboard().on_event(k);
      return;
    }
    std::vector<Xv_opaque> open = ring();
    Xv_opaque f = open[pick(0, static_cast<int>(open.size()) - 1)];
    // Stays inside the title bar and off its ends: for a frame at x 20 with dx 300, tx lies
    // between 30 and 300.
    const int tx = pick(f->x + 10, f->x + f->dx - 20), ty = f->y + pick(6, 16);
    if (kind <= 6) {  // a click: raises a covered frame (or starts a move of nothing)
      queue(base::PointerMove{tx, ty}, 1, 0, base::PointerMove{tx, ty});
    } else if (kind <= 8) {  // a drag by the title bar
      queue(base::PointerMove{tx, ty}, 1, 0,
            base::PointerMove{std::clamp(tx + pick(-150, 150), 0, 639),
                              std::clamp(ty + pick(-120, 120), 0, 479)});
    } else {  // the middle button closes
      queue(base::PointerMove{tx, ty}, 4, 0, base::PointerMove{tx, ty});
    }
  }
  // At least one nanosecond ahead, even when next_ is already past, so device time can advance.
  pc::Nanos next_event(pc::Nanos now) const override { return std::max(next_, now + 1); }
  // The queue must be empty too, or the run could end with a button still held.
  bool done() const { return left_ <= 0 && pending_.empty(); }

 private:
  int pick(int lo, int hi) {
    // The distribution requires lo <= hi, so an inverted range collapses to lo.
    return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng_);
  }
  void queue(base::PointerMove at, int press, int release, base::PointerMove to) {
    m_.mouse().on_event(at);
    // Replacing the queue loses nothing: serve reaches this call only when it is empty. The move
    // to `at` has already been delivered, so the press lands there.
    pending_ = {base::Buttons{press}, to, base::Buttons{release}};
  }

  pc::Machine& m_;
  std::mt19937 rng_;
  int left_;
  pc::Nanos next_ = 0;
  std::vector<base::Event> pending_;
};

class Restack : public test::Toolkit {};

TEST_F(Restack, RandomRestackingKeepsEveryPicture) {
  machine_ptr = &machine;
  checks = 0;
  failure.clear();
  background = screen();
  const struct {
    int x, y, dx, dy;
  } places[kFrames] = {{20, 20, 300, 200},
                       {150, 80, 250, 220},
                       {60, 180, 380, 160},
                       {300, 40, 200, 300},
                       {250, 250, 330, 200}};
  for (int i = 0; i < kFrames; ++i) {
    Xv_opaque f = frames[i] = xv_create(frame);
    f->x = places[i].x;
    f->y = places[i].y;
    f->dx = places[i].dx;
    f->dy = places[i].dy;
    std::snprintf(f->xv_label, sizeof f->xv_label, "frame %d", i);
    Xv_opaque b = xv_create(button);
    b->x = 10 + 20 * i;
    b->y = 5 + 8 * i;  // clear of the pane below
    std::snprintf(b->xv_label, sizeof b->xv_label, "B%d", i);
    Xv_opaque t = xv_create(tty);
    t->x = 0;
    t->y = 60;
    (void)t;
    // Each frame is opened alone, copied and closed again, so its look is complete and free of any
    // other frame.
    open_window(f);
    looks[i].w = f->dx + 1;
    looks[i].h = f->dy + 1;
    looks[i].px.clear();
    for (int y = f->y; y <= f->y + f->dy; ++y)
      for (int x = f->x; x <= f->x + f->dx; ++x)
        looks[i].px.push_back(static_cast<std::uint8_t>(pixel(x, y)));
    close_window(f);
  }
  // Later checks all build on this background, so a close that leaves traces stops the test here.
  ASSERT_EQ(screen(), background);
  xv_end = 0;
  // The fixed seed repeats the same sequence on every run with the same standard library.
  Player player(machine, 20261222, 3000);
  machine.attach(player);
  open_window(frames[0]);
  interposer = interpose;
  // The loop ends when the last frame is closed; open one again until done.
  try {
    while (failure.empty()) {
      xv_end = 0;
      if (!active_w) open_window(frames[0]);
      xv_main_loop(active_w);
    }
  } catch (const Finished&) {
  }
  // The player is a local object, so the machine must let go of it before it is destroyed.
  machine.detach(player);
  // The last event has no successor whose interpose call would check it.
  check();
  EXPECT_EQ(failure, "");
  // Guards against a run that passes because hardly any events arrived.
  EXPECT_GT(checks, 3000);
}

}  // namespace
