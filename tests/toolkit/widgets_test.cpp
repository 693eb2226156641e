// The widget model: creation defaults, chains and owners, items, start-up.
#include <cstring>
#include <string>

#include "pc/dos/alloc.h"

#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// Creates widgets and checks the fields and links they start with, then the start-up screen, the
// colour roles and the ways the toolkit refuses. Creation depends on two globals that the tests
// follow: w_base, the latest frame, which takes new controls, and o_base, the latest object, which
// takes new items. The order of the xv_create calls therefore decides who owns what.
class Widgets : public test::Toolkit {};

TEST_F(Widgets, ControlsJoinTheLatestFrameNewestFirst) {
  Xv_opaque F = xv_create(frame);
  Xv_opaque B1 = xv_create(button);
  Xv_opaque B2 = xv_create(button);
  EXPECT_EQ(F->next, B2);
  // A new control is put directly behind the frame, ahead of the older ones, so the chain reads F,
  // B2, B1.
  EXPECT_EQ(B2->next, B1);
  EXPECT_EQ(B1->next, nullptr);
  EXPECT_EQ(B1->owner, F);
  EXPECT_EQ(B2->owner, F);
  EXPECT_EQ(F->owner, F);
  EXPECT_EQ(o_base, B2);
  EXPECT_EQ(w_base, F);

  Xv_opaque M = xv_create(menu);
  EXPECT_EQ(F->next, B2) << "a menu joins no chain";
  EXPECT_EQ(M->next, nullptr);
  EXPECT_EQ(M->owner, F);
  // Though outside the chain, the menu becomes the latest object, so item_create calls that follow
  // would fill it.
  EXPECT_EQ(o_base, M);

  Xv_opaque G = xv_create(frame);
  Xv_opaque C = xv_create(canvas);
  EXPECT_EQ(G->next, C);
  EXPECT_EQ(C->owner, G);
  EXPECT_EQ(F->next, B2) << "the first frame's chain is unchanged";
  EXPECT_EQ(w_base, G);
}

TEST_F(Widgets, KindDefaults) {
  Xv_opaque F = xv_create(frame);
  EXPECT_EQ(F->x, 0);
  EXPECT_EQ(F->y, 0);
  EXPECT_EQ(F->dx, 99);
  EXPECT_EQ(F->dy, 99);
  EXPECT_EQ(F->v.sframe.mapped, 0);
  EXPECT_EQ(F->v.sframe.adjust_exit, 1);
  EXPECT_EQ(F->v.sframe.dxmin, 99);
  EXPECT_EQ(F->v.sframe.Pw, nullptr);
  EXPECT_STREQ(F->xv_label, "");
  Xv_opaque B = xv_create(button);
  EXPECT_EQ(B->dx, 99);
  EXPECT_EQ(B->dy, 12);
  EXPECT_EQ(B->fore_color, 0);
  EXPECT_EQ(B->back_color, 15);
  EXPECT_EQ(B->notify_handler, nothing);
  EXPECT_EQ(B->event_handler, nothing);
  Xv_opaque T = xv_create(textfield);
  EXPECT_EQ(T->v.stextfield.value_length, 20);
  EXPECT_EQ(T->v.stextfield.min_value, -32767);
  EXPECT_EQ(T->v.stextfield.max_value, 32767);
  EXPECT_EQ(T->v.stextfield.field_type, text_field);
  Xv_opaque P = xv_create(tty);
  EXPECT_EQ(P->v.stty.bsize, 1000);
  ASSERT_NE(P->v.stty.Pb, nullptr);
  P->v.stty.Pb[1000] = 'x';  // the ring has bsize + 1 slots
  Xv_opaque C = xv_create(canvas);
  EXPECT_EQ(C->v.scanvas.can_xext, 1);
  EXPECT_EQ(C->v.scanvas.can_yext, 1);
}

TEST_F(Widgets, TwentyItemsAtMost) {
  xv_create(frame);
  Xv_opaque S = xv_create(setting);
  static const char* names[21] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                  "12", "13", "14", "15", "16", "17", "18", "19", "20", "21"};
  // The twenty-first call must be dropped: the count stays at 20 and slot 19 still holds the
  // twentieth name.
  for (const char* n : names) item_create(n);
  EXPECT_EQ(S->v.ssetting.itens_setting, 20);
  // Compares pointers, not text: the widget keeps the caller's string, which must therefore
  // outlive it.
  EXPECT_EQ(S->v.ssetting.item_setting[19], names[19]) << "stored by reference";
  Xv_opaque M = xv_create(menu);
  item_create("a");
  item_create("b");
  EXPECT_EQ(M->v.smenu.itens_menu, 2);
  EXPECT_STREQ(M->v.smenu.item_menu[1], "b");
}

TEST_F(Widgets, RefusesWhatHasNoPlace) {
  EXPECT_EQ(xv_create(button), nullptr) << "a control needs a frame";
  EXPECT_EQ(xv_create(menu), nullptr);
  Xv_opaque F = xv_create(frame);
  Xv_opaque B = xv_create(button);
  // The latest object is the button, which has no item list.
  item_create("ignored");
  EXPECT_EQ(F->next, B);
  EXPECT_EQ(B->v.sbutton.icon_label, 0) << "item_create on a button changes nothing";
}

TEST_F(Widgets, StartUpPaintsTheHatchedBackground) {
  EXPECT_EQ(machine.screen().mode(), pc::VideoMode::Graphics);
  // Heavy cross-hatch 81 42 24 18 18 24 42 81 in cyan over black, aligned
  // to the screen.
  static const unsigned char rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  // The steps 37 and 13 are odd, so the samples run through all eight rows and columns of the
  // pattern. At x = 13, y = 0 the mask is 0x80 >> 5 = 0x04, not set in 0x81, so black is expected.
  for (int y = 0; y < 480; y += 37)
    for (int x = 0; x < 640; x += 13)
      EXPECT_EQ(pixel(x, y), (rows[y % 8] & (0x80 >> (x % 8))) ? 3 : 0) << x << "," << y;
  EXPECT_EQ(interposer, nointerpose);
  EXPECT_EQ(active_w, nullptr);
}

TEST(ColourRoles, FewerColoursReduceTheLook) {
  struct Case {
    int maxcolor;
    int normal, active, light, shadow, white, black, overwrite, edit, insert, hatch;
  } cases[] = {
      {15, 7, 2, 15, 0, 15, 0, 12, 1, 14, 3},
      {3, 1, 2, 3, 0, 3, 0, 3, 0, 2, 1},
      {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from reset state, so no role can pass on a value left by the case before.
    restart_toolkit();
    colour_roles(c.maxcolor);
    EXPECT_EQ(c_normal, c.normal) << c.maxcolor;
    EXPECT_EQ(c_active, c.active) << c.maxcolor;
    EXPECT_EQ(c_light, c.light) << c.maxcolor;
    EXPECT_EQ(c_shadow, c.shadow) << c.maxcolor;
    EXPECT_EQ(c_white, c.white) << c.maxcolor;
    EXPECT_EQ(c_black, c.black) << c.maxcolor;
    EXPECT_EQ(c_overwrite, c.overwrite) << c.maxcolor;
    EXPECT_EQ(c_edit, c.edit) << c.maxcolor;
    EXPECT_EQ(c_insert, c.insert) << c.maxcolor;
    EXPECT_EQ(c_hatch, c.hatch) << c.maxcolor;
  }
  // The roles are globals; without this the two-colour look would remain after the test.
  restart_toolkit();
}

TEST_F(Widgets, ImpossibleBeepsAndRefuses) {
  // Set to 1 first, so that the 0 below can only come from impossible().
  xv_ok = 1;
  const pc::Nanos t0 = machine.clock().now();
  impossible();
  EXPECT_EQ(xv_ok, 0);
  EXPECT_GE(machine.clock().now() - t0, 10 * pc::kMillisecond);
}

TEST_F(Widgets, FailedAllocationPrintsTheAssertionAndAborts) {
  // Large blocks use up the heap quickly, then small ones fill the remaining gaps, until not even
  // 16 bytes can be had for the widget.
  while (pc::farmalloc(4096) != nullptr) {
  }
  while (pc::farmalloc(16) != nullptr) {
  }
  ::testing::internal::CaptureStderr();
  try {
    xv_create(frame);
    ADD_FAILURE() << "xv_create should not return";
  } catch (const pc::ProgramExit& e) {
    // The abort arrives as an exception carrying the exit status, so the test process survives to
    // inspect it.
    EXPECT_EQ(e.status, 3);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The match stops before the line number, so edits to widgets.cpp that move the assertion do not
  // break the test.
  EXPECT_NE(err.find("Assertion failed: obj!=NULL, file widgets.cpp, line "), std::string::npos)
      << err;
}

}  // namespace
