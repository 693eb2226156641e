// Texts longer than the places that keep or show them: a label is cut to its
// 60-byte buffer and a title to its bar, and long values and items draw
// only inside their frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/dos/alloc.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// A text each of whose prefixes draws differently from the others.
std::string long_text(std::size_t n) {
  static const char kCycle[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += kCycle[i % (sizeof kCycle - 1)];
  return s;
}

class Labels : public test::Toolkit {
 protected:
  // The record past the label, but for the width drawing gives a control.
  static std::vector<unsigned char> rest_of(const widget* w) {
    const auto* p = reinterpret_cast<const unsigned char*>(w);
    std::vector<unsigned char> r(p + sizeof w->xv_label, p + sizeof *w);
    if (w->o_type != frame) {
      const std::size_t dx = offsetof(widget, dx) - sizeof w->xv_label;
      std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(dx), sizeof w->dx, 0);
    }
    return r;
  }
  // Pixels that differ from `before` outside the rectangle.
  int changed_outside(const std::vector<std::uint8_t>& before, int x1, int y1, int x2, int y2) {
    const std::vector<std::uint8_t> now = screen();
    int n = 0;
    for (int y = 0; y < pc::Screen::kHeight; ++y)
      for (int x = 0; x < pc::Screen::kWidth; ++x)
        if ((x < x1 || x > x2 || y < y1 || y > y2) &&
            now[y * pc::Screen::kWidth + x] != before[y * pc::Screen::kWidth + x])
          ++n;
    return n;
  }
};

TEST_F(Labels, XvSetKeepsTheFirst59CharactersAndNothingPastTheBuffer) {
  Xv_opaque f = frame_at(10, 10, 620, 100);
  Xv_opaque b = xv_create(button);
  Xv_opaque m = xv_create(menu);
  open_window(f);
  for (std::size_t length : {59u, 60u, 61u, 120u, 1000u}) {
    const std::string label = long_text(length);
    for (Xv_opaque w : {f, b, m}) {
      SCOPED_TRACE("length " + std::to_string(length) + " kind " + std::to_string(w->o_type));
      const auto rest = rest_of(w);
      xv_set(w, label.c_str());
      EXPECT_EQ(std::string(w->xv_label), label.substr(0, 59));
      EXPECT_EQ(rest_of(w), rest);
      EXPECT_EQ(pc::heapcheck(), pc::_HEAPOK);
    }
    EXPECT_EQ(b->dx, 8 * 59 + 4) << "the button is sized by what it keeps";
  }
}

TEST_F(Labels, TheTitleBarShowsTheCutLabelInsideTheFrame) {
  // A bar 620 wide has room for 75 characters, one 200 wide for 23; 99 is
  // the narrowest a frame opens.
  struct Case {
    int dx;
    std::size_t length, shown;
  } cases[] = {{620, 59, 59}, {620, 60, 59},  {620, 400, 59},
               {200, 59, 23}, {200, 400, 23}, {99, 60, 11}};
  const int x = 10, y = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE("dx " + std::to_string(c.dx) + " length " + std::to_string(c.length));
    Xv_opaque f = frame_at(x, y, c.dx, 80);
    open_window(f);
    const auto before = screen();
    const std::string label = long_text(c.length);
    xv_set(f, label.c_str());
    const auto titled = screen();
    EXPECT_NE(titled, before);
    EXPECT_EQ(changed_outside(before, x + 5, y + 5, x + c.dx - 5, y + 17), 0)
        << "only the bar is drawn";
    xv_set(f, label.substr(0, c.shown).c_str());
    EXPECT_EQ(screen(), titled) << "the title is its first " << c.shown << " characters";
    close_window(f);
  }
}

TEST_F(Labels, LongValuesAndItemsDrawOnlyInsideTheFrame) {
  // A frame in the screen's bottom right corner, its controls running past
  // the right and bottom edges of both.
  const int x = 340, y = 300, dx = 299, dy = 179;
  const int left = x + 5, top = y + 22, right = x + dx - 5, bottom = y + dy - 5;
  const auto background = screen();
  Xv_opaque empty = frame_at(x, y, dx, dy);
  open_window(empty);
  const auto bare = screen();
  close_window(empty);

  const std::string value = long_text(59);
  const std::vector<std::string> items = {long_text(59), long_text(60), long_text(400)};
  for (int value_length : {0, 20, 59, 60, 80}) {
    SCOPED_TRACE("value_length " + std::to_string(value_length));
    Xv_opaque f = frame_at(x, y, dx, dy);
    Xv_opaque t = xv_create(textfield);
    t->x = 10;
    t->y = 140;
    std::snprintf(t->v.stextfield.panel_value, sizeof t->v.stextfield.panel_value, "%s",
                  value.c_str());
    t->v.stextfield.value_length = value_length;
    Xv_opaque s = xv_create(setting);
    s->x = 100;
    s->y = 145;
    for (int i = 0; i < kMaxItems; ++i) item_create(items[i % items.size()].c_str());
    const auto t_rest = rest_of(t), s_rest = rest_of(s);

    open_window(f);
    EXPECT_NE(screen(), bare);
    EXPECT_EQ(changed_outside(bare, left, top, right, bottom), 0);
    EXPECT_EQ(std::string(t->v.stextfield.panel_value), value);
    EXPECT_EQ(rest_of(t), t_rest);
    EXPECT_EQ(rest_of(s), s_rest);
    EXPECT_EQ(pc::heapcheck(), pc::_HEAPOK);
    close_window(f);
    EXPECT_EQ(screen(), background);
  }
}

}  // namespace
