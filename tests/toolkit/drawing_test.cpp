// Object drawing: the bevelled look, sizes computed from texts, settings,
// text fields, canvases, and the clamping of rectangles to the screen.
#include <cstring>

#include "pc/display/graphics.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// These tests set an object's fields first, open its frame and then read the result back, either
// as computed fields such as dx or as pixels of the screen. The numbers expected follow from that
// order: sizes that depend on a text are worked out on opening, so they are checked only after
// open_window.
class Drawing : public test::Toolkit {
 protected:
  // A frame at (0, 0) opened on the screen, for its controls to be drawn.
  Xv_opaque open_frame(int dx = 400, int dy = 200) {
    Xv_opaque f = xv_create(frame);
    f->dx = dx;
    f->dy = dy;
    open_window(f);
    return f;
  }
};

TEST_F(Drawing, SquareHasLitTopLeftShadedBottomRightAndAFace) {
  // With the whole screen in view, the coordinates given to square are the same ones that pixel
  // and count read.
  total_view();
  square(10, 20, 30, 15, 0, 1);
  EXPECT_EQ(pixel(10, 20), c_light);
  EXPECT_EQ(pixel(10, 34), c_light) << "left edge";
  EXPECT_EQ(pixel(39, 20), c_light) << "top edge";
  EXPECT_EQ(pixel(40, 20), c_shadow) << "the top-right corner belongs to the shaded side";
  EXPECT_EQ(pixel(40, 35), c_shadow);
  EXPECT_EQ(pixel(11, 35), c_shadow) << "bottom edge";
  // The far edges are inclusive: the square covers x 10 to 40 and y 20 to 35, which leaves 11 to
  // 39 by 21 to 34 for the face, 29 by 14 pixels.
  EXPECT_EQ(count(c_normal, 11, 21, 39, 34), 29 * 14);
  square(100, 20, 30, 15, 1, 1);
  EXPECT_EQ(pixel(100, 20), c_shadow) << "pressed: shaded top-left";
  EXPECT_EQ(pixel(130, 35), c_light);
  EXPECT_EQ(count(c_active, 101, 21, 129, 34), 29 * 14);
}

TEST_F(Drawing, FrameTitleIsCutToTheBar) {
  Xv_opaque f = xv_create(frame);
  std::strcpy(f->xv_label, "ABCDEFGHIJKLMNOP");
  // The counts below look for this colour, so the zero counts hold only while nothing else at the
  // ends of the bar is drawn in 14.
  f->fore_color = 14;
  open_window(f);
  // 99 wide: (99 - 10) / 8 = 11 characters, centred at x 49.
  const int lit = count(14, 5, 5, 94, 17);
  EXPECT_GT(lit, 0);
  EXPECT_EQ(count(14, 0, 0, 4, 20), 0) << "11 characters are 88 pixels, from x 5";
  EXPECT_EQ(count(14, 94, 0, 99, 20), 0);
}

TEST_F(Drawing, TextSizesControls) {
  Xv_opaque f = xv_create(frame);
  f->dx = 400;
  f->dy = 200;
  Xv_opaque b = xv_create(button);
  std::strcpy(b->xv_label, "STOP");
  b->dx = 5;
  Xv_opaque s = xv_create(setting);
  std::strcpy(s->xv_label, "FS");
  s->y = 30;
  item_create("1");
  item_create("2");
  item_create("5");
  s->v.ssetting.exclusive = 1;
  s->v.ssetting.sel_setting = 3;
  open_window(f);
  // The width of 5 set above is replaced: four characters of 8 plus 4 give 36.
  EXPECT_EQ(b->dx, 36);
  // The caption takes 2 * 8 + 4 = 20 and each one-character item 8 + 5 = 13, so 20 + 3 * 13 = 59.
  EXPECT_EQ(s->dx, 59);
  // Item boxes at x + 20, 33 and 46 of the client area (5, 22); item 3 pressed.
  const int cx = 5, cy = 22 + 30;
  EXPECT_EQ(pixel(cx + 20, cy), c_light);
  EXPECT_EQ(pixel(cx + 33, cy), c_light);
  EXPECT_EQ(pixel(cx + 46, cy), c_shadow) << "the pressed item";
  EXPECT_EQ(pixel(cx + 21 + 1, cy + 1), c_normal);
  EXPECT_EQ(pixel(cx + 47 + 1, cy + 1), c_active);
}

TEST_F(Drawing, SelectionsOfSettings) {
  Xv_opaque f = xv_create(frame);
  f->dx = 400;
  Xv_opaque s = xv_create(setting);
  item_create("a");
  item_create("b");
  item_create("c");
  struct Case {
    int exclusive, sel;
    bool pressed[3];
  } cases[] = {{1, 3, {false, false, true}},
               {1, 0, {false, false, false}},
               {0, 5, {true, false, true}},
               {0, 0, {false, false, false}}};
  open_window(f);
  for (const Case& c : cases) {
    // An exclusive setting holds the number of the chosen item, 0 for none; otherwise each item is
    // a bit, so 5 is 1 + 4 and presses items 1 and 3.
    s->v.ssetting.exclusive = c.exclusive;
    s->v.ssetting.sel_setting = c.sel;
    window_view(f);
    draw_object(s, 0);
    for (int i = 0; i < 3; ++i) {
      // Caption "" is 4 wide; items 13 wide each.
      const int x = 5 + 4 + 13 * i + 1, y = 22 + 1;
      // Each case is drawn over the one before, so this also checks that an item let go gets its
      // normal face back, as item 3 does in the second case.
      EXPECT_EQ(pixel(x, y), c.pressed[i] ? c_active : c_normal)
          << "exclusive " << c.exclusive << " sel " << c.sel << " item " << i + 1;
    }
  }
}

TEST_F(Drawing, TextFieldsShowTheirValue) {
  Xv_opaque f = xv_create(frame);
  f->dx = 400;
  Xv_opaque t = xv_create(textfield);
  t->v.stextfield.field_type = int_field;
  // Only the number is set; the text "-12" checked below is made from it while the window opens.
  t->v.stextfield.panel_int = -12;
  Xv_opaque u = xv_create(textfield);
  u->y = 20;
  u->v.stextfield.value_length = 3;
  std::strcpy(u->v.stextfield.panel_value, "abcde");
  open_window(f);
  EXPECT_STREQ(t->v.stextfield.panel_value, "-12");
  // The value of u: three characters drawn at x 5 + 4 + 3, y 22 + 20.
  EXPECT_GT(count(0, 12, 42, 12 + 23, 49), 0);
  // The fourth character would start at x 12 + 3 * 8 = 36.
  EXPECT_EQ(count(0, 12 + 24, 42, 12 + 40, 49), 0) << "only value_length characters";
  EXPECT_EQ(u->dx, 4 + 8 * 3 + 4);
}

TEST_F(Drawing, SizeAdjustPullsRectanglesOntoTheScreen) {
  struct Case {
    int x, y, dx, dy, dxmin, dymin;
    int ex, ey, edx, edy;
  } cases[] = {
      {600, 450, 100, 50, 50, 50, 539, 429, 100, 50},
      {-5, 10, 10, 10, 50, 50, 0, 10, 50, 50},
      {0, 0, 700, 500, 50, 50, 0, 0, 639, 479},
      {10, 10, 20, 20, 700, 10, -61, 10, 700, 20},  // a minimum beyond the screen wins
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y, dx = c.dx, dy = c.dy;
    // In the first case 600 + 100 passes 639, so x moves back to 539 and the width stays. In the
    // last, the width is raised to 700 and x becomes 639 - 700 = -61: the right edge is kept on
    // the screen, not the left.
    size_adjust(&x, &y, &dx, &dy, c.dxmin, c.dymin);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
    EXPECT_EQ(dx, c.edx);
    EXPECT_EQ(dy, c.edy);
  }
}

int painted = 0;
pc::viewporttype painted_in;
void paint(Xv_opaque) {
  ++painted;
  pc::getviewsettings(&painted_in);
}

TEST_F(Drawing, CanvasesStretchAndPaintInTheirInterior) {
  Xv_opaque f = xv_create(frame);
  f->x = 0;
  f->dx = 639;
  f->dy = 335;
  Xv_opaque c = xv_create(canvas);
  c->x = 12;
  c->notify_handler = paint;
  painted = 0;
  open_window(f);
  // The canvas was given no width: it takes the frame's 639 less 10 for the borders, less its own
  // x of 12.
  EXPECT_EQ(c->dx, 617);
  EXPECT_EQ(c->dy, 335 - 27);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(painted_in.left, 0 + 12 + 6);
  EXPECT_EQ(painted_in.top, 0 + 0 + 23);
  // The canvas spans x 17 to 634 on the screen; the viewport lies one pixel inside the outline,
  // from 18 to 633.
  EXPECT_EQ(painted_in.right, 12 + 617 + 4);
  EXPECT_EQ(painted_in.clip, 1);
  EXPECT_EQ(pixel(5 + 12, 22), c->fore_color) << "outlined";
  EXPECT_EQ(pixel(5 + 13, 23), c->back_color) << "filled";
}

int handled = 0;
void handler(Xv_opaque) {
  ++handled;
}

TEST_F(Drawing, CallbackGivesHandlersACleanState) {
  Xv_opaque f = open_frame();
  handled = 0;
  pc::setviewport(1, 2, 3, 4, 0);
  callback(nothing, f);
  pc::viewporttype v;
  pc::getviewsettings(&v);
  EXPECT_EQ(v.left, 1) << "nothing is not even called";
  // Unlike the viewport, these settings are not put back: after the callback they read as solid,
  // normal width and top left, whatever was set before it.
  pc::setlinestyle(pc::DASHED_LINE, 0, pc::THICK_WIDTH);
  pc::settextjustify(pc::CENTER_TEXT, pc::CENTER_TEXT);
  callback(handler, f);
  EXPECT_EQ(handled, 1);
  pc::getviewsettings(&v);
  EXPECT_EQ(v.left, 1) << "the viewport is put back";
  pc::linesettingstype l;
  pc::getlinesettings(&l);
  EXPECT_EQ(l.linestyle, pc::SOLID_LINE);
  EXPECT_EQ(l.thickness, pc::NORM_WIDTH);
  pc::textsettingstype t;
  pc::gettextsettings(&t);
  EXPECT_EQ(t.horiz, pc::LEFT_TEXT);
  EXPECT_EQ(t.vert, pc::TOP_TEXT);
}

}  // namespace
