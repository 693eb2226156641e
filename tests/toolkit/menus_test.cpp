// Pop-up menus driven by a scripted pointer: where they go, what is
// highlighted, which clicks choose or cancel, cascades, and a refusal.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos/alloc.h"
#include "probe.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

// Each choice as the menu and its selected item, counted from 1. The menu pointer is kept so that
// cascade tests can tell whether the parent or the child was called.
std::vector<std::pair<Xv_opaque, int>> chosen;

void record_choice(Xv_opaque m) {
  chosen.emplace_back(m, m->v.smenu.sel_menu);
}

class Menus : public test::Toolkit {
 protected:
  Menus() {
    chosen.clear();
    frame_at(0, 0, 300, 200, "f");
  }

  // item_create adds to the object created last, so all items of one menu must be added before the
  // next menu is made.
  Xv_opaque make_menu(const char* title, std::vector<const char*> items) {
    Xv_opaque m = xv_create(menu);
    std::strcpy(m->xv_label, title);
    for (const char* i : items) item_create(i);
    m->notify_handler = record_choice;
    return m;
  }
  // Shows m with the pointer at (x, y) while the script plays.
  void show(Xv_opaque m, int x, int y, const std::string& script) {
    // The menu opens at the pointer, so the pointer is placed first and (x, y) becomes the menu's
    // top left corner unless the screen edge pushes it back.
    input::mouse_move(x, y);
    test::play(machine, script);
    // Does not return until the menu is closed. ProgramExit is not caught here, so a script that
    // ends with the menu still open fails the test.
    menu_show(m);
  }
  // Pixels of colour c in the text row of item i of a menu at (mx, my), w wide.
  int row(int c, int mx, int my, int w, int i) {
    // Items count from 1 and each text row is 8 pixels high. For a menu at y 100, item 1 covers
    // 115 to 122 and item 2 covers 123 to 130.
    return count(c, mx + 3, my + 8 * i + 7, mx + w - 9, my + 8 * i + 14);
  }
};

TEST_F(Menus, IsClampedToTheScreenCorner) {
  Xv_opaque m = make_menu("Menu", {"a", "abcdef"});
  const auto before = screen();
  std::vector<std::uint8_t> during;
  // Taken halfway through the first wait of 100 ms, while the menu is up and no button has been
  // pressed.
  test::At snap(machine, test::ms_from_now(machine, 50), [&] { during = screen(); });
  show(m, 630, 470, "wait 100\npress middle\nwait 30\nrelease middle\nwait 50\n");
  ASSERT_TRUE(snap.done);
  // The bounds start inside out, so the first changed pixel sets all four. If nothing changed they
  // stay that way and the checks below fail.
  int x1 = 640, y1 = 480, x2 = -1, y2 = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (during[y * 640 + x] != before[y * 640 + x]) {
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
  // The longest item has 6 characters, so the box is 6 * 8 + 4 = 52 wide, and 639 - 52 = 587. It
  // is 32 high, and 479 - 32 = 447.
  EXPECT_EQ(x1, 587);
  EXPECT_EQ(y1, 447);
  EXPECT_EQ(x2, 587 + 52);
  EXPECT_EQ(y2, 447 + 32);
  EXPECT_EQ(during[447 * 640 + 600], c_light) << "a raised box";
  EXPECT_EQ(screen(), before) << "the screen beneath comes back exactly";
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(base_menu, nullptr);
}

TEST_F(Menus, TheHighlightFollowsThePointerAndStaysWhenItLeaves) {
  Xv_opaque m = make_menu("T", {"one", "two", "three"});  // at (100, 100), w 44
  const auto before = screen();
  struct Seen {
    int sel, white1, white2;
  };
  std::vector<Seen> seen;
  // White pixels in an item's row stand for its highlight, so both the stored selection and what
  // is drawn are recorded.
  auto look = [&] {
    seen.push_back(
        {m->v.smenu.sel_menu, row(c_white, 100, 100, 44, 1), row(c_white, 100, 100, 44, 2)});
  };
  // The pointer moves at about 50, 100 and 150 ms and the click comes at 200. The four looks fall
  // midway between these, when each change has been drawn.
  test::At a(machine, test::ms_from_now(machine, 25), look);
  test::At b(machine, test::ms_from_now(machine, 75), look);
  test::At c(machine, test::ms_from_now(machine, 125), look);
  test::At d(machine, test::ms_from_now(machine, 175), look);
  show(m, 100, 100,
       "wait 50\nmouse 110 118\nwait 50\nmouse 110 126\nwait 50\nmouse 300 300\nwait 50\n"
       "click left\nwait 50\n");
  // Stops here if a look was missed, since the checks below index all four.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].sel, 0) << "on the corner: no item";
  EXPECT_EQ(seen[0].white1 + seen[0].white2, 0);
  EXPECT_EQ(seen[1].sel, 1);
  EXPECT_GT(seen[1].white1, 0);
  EXPECT_EQ(seen[1].white2, 0);
  EXPECT_EQ(seen[2].sel, 2);
  EXPECT_EQ(seen[2].white1, 0) << "the old highlight is taken away";
  EXPECT_GT(seen[2].white2, 0);
  EXPECT_EQ(seen[3].sel, 2) << "kept when the pointer leaves";
  EXPECT_GT(seen[3].white2, 0);
  EXPECT_EQ(chosen, (std::vector<std::pair<Xv_opaque, int>>{{m, 2}}))
      << "a left click away from the items chooses the highlighted one";
  EXPECT_EQ(screen(), before);
}

TEST_F(Menus, ButtonsChooseOrCancel) {
  // The buttons go down together, as one change the driver reports.
  struct Case {
    // A bit mask: 1 is left, 2 right and 4 middle, so 3 is left and right at once.
    int buttons;
    bool calls;
  } cases[] = {
      {1, true},   // left
      {4, false},  // middle
      {3, false},  // left and right
      {2, false},  // right without a sub-menu: stays open until the middle one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    chosen.clear();
    Xv_opaque m = make_menu("T", {"one", "two"});
    const auto before = screen();
    bool open_after = false;
    // Goes straight to the mouse, as script lines press one button at a time and could not make
    // left and right arrive as a single change.
    test::At down(machine, test::ms_from_now(machine, 100),
                  [&] { machine.mouse().on_event(base::Buttons{c.buttons}); });
    test::At up(machine, test::ms_from_now(machine, 130),
                [&] { machine.mouse().on_event(base::Buttons{0}); });
    // Looks 20 ms after the release and before the script's middle press at about 200 ms. The flag
    // also stays false if the menu has closed and the time is never reached.
    test::At probe(machine, test::ms_from_now(machine, 150),
                   [&] { open_after = pixel(100, 100) == c_light; });
    // The middle press at the end is for the right button case, whose menu would otherwise still
    // be open when the script ends.
    show(m, 100, 100,
         "wait 50\nmouse 110 118\nwait 150\npress middle\nwait 30\nrelease middle\nwait 50\n");
    EXPECT_EQ(open_after, c.buttons == 2);
    if (c.calls)
      EXPECT_EQ(chosen, (std::vector<std::pair<Xv_opaque, int>>{{m, 1}}));
    else
      EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(base_menu, nullptr);
  }
}

TEST_F(Menus, ALeftClickWithNothingHighlightedDoesNothing) {
  Xv_opaque m = make_menu("T", {"one", "two"});
  bool open_after = false;
  test::At probe(machine, test::ms_from_now(machine, 150),
                 [&] { open_after = pixel(100, 100) == c_light; });
  // The pointer goes from the corner, where no item is selected, straight off the menu, so there
  // is no earlier highlight for the click to choose. The middle press then closes the menu.
  show(m, 100, 100,
       "wait 50\nmouse 300 300\nwait 50\nclick left\nwait 50\npress middle\nwait 30\n"
       "release middle\nwait 50\n");
  EXPECT_TRUE(open_after);
  EXPECT_TRUE(chosen.empty());
}

class Cascade : public Menus {
 protected:
  // The parent at (100, 100) is 52 wide with the mark; its item 2 (y 123..130)
  // opens the child, which opens at the pointer (110, 126), 12 wide.
  Cascade() {
    // The child is finished first, because the parent needs its pointer and creating the parent
    // ends the adding of items to the child.
    child = make_menu("C", {"x", "y"});
    parent = make_menu("P", {"a", "more"});
    // The array counts from 0 while selections count from 1, so index 1 belongs to item 2, "more".
    parent->v.smenu.item_submenu[1] = child;
  }
  // The pointer reaches the item at about 50 ms, the right button goes down at 100 and up at 130,
  // and the script part ends at 180. Times in the tests below build on this.
  static constexpr const char* kOpenChild =
      "wait 50\nmouse 110 126\nwait 50\npress right\nwait 30\nrelease right\nwait 50\n";
  Xv_opaque parent = nullptr, child = nullptr;
};

TEST_F(Cascade, AChoiceInTheSubMenuClosesBothAndCallsItsHandler) {
  const auto before = screen();
  bool both_open = false;
  Xv_opaque base_meanwhile = nullptr;
  // Between the right button's release and the next move. The two pixels are the top left corners
  // of the two raised boxes.
  test::At probe(machine, test::ms_from_now(machine, 170), [&] {
    both_open = pixel(100, 100) == c_light && pixel(110, 126) == c_light;
    base_meanwhile = base_menu;
  });
  // The child's top is at y 126, so its item 2 covers 149 to 156 and the click at 152 chooses it.
  show(parent, 100, 100, std::string(kOpenChild) + "mouse 115 152\nwait 50\nclick left\nwait 50\n");
  EXPECT_TRUE(both_open);
  EXPECT_EQ(base_meanwhile, parent);
  // One entry only: the parent's handler is not called for a choice made in its child.
  EXPECT_EQ(chosen, (std::vector<std::pair<Xv_opaque, int>>{{child, 2}}));
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(base_menu, nullptr);
}

TEST_F(Cascade, CancellingTheSubMenuLeavesTheParentOpen) {
  const auto before = screen();
  std::vector<std::uint8_t> parent_only, after_cancel;
  // At 75 ms the parent is alone with item 2 highlighted. At 265 ms the child has been cancelled
  // and the pointer has not yet gone to item 1, so the two screens should match, highlight
  // included.
  test::At a(machine, test::ms_from_now(machine, 75), [&] { parent_only = screen(); });
  test::At b(machine, test::ms_from_now(machine, 265), [&] { after_cancel = screen(); });
  show(parent, 100, 100,
       std::string(kOpenChild) +
           "mouse 115 152\nwait 20\npress middle\nwait 30\nrelease middle\nwait 50\n"
           "mouse 110 118\nwait 50\nclick left\nwait 50\n");
  ASSERT_FALSE(parent_only.empty());
  ASSERT_FALSE(after_cancel.empty());
  EXPECT_TRUE(after_cancel == parent_only) << "the child's place restored, the parent still up";
  EXPECT_EQ(chosen, (std::vector<std::pair<Xv_opaque, int>>{{parent, 1}}));
  EXPECT_EQ(screen(), before);
}

TEST_F(Menus, AMenuWithoutRoomToSaveTheScreenIsRefused) {
  Xv_opaque m = make_menu("T", {"one", "two"});
  const std::int32_t need = figuresize(100, 100, 144, 132);
  std::vector<void*> eaten;
  while (maxavail() >= need) {
    // Takes the largest free block but for half of what the menu needs. With 10000 free and 1000
    // needed it takes 9500, and the rest is too small. The loop repeats for as long as another
    // large enough block is left.
    void* p = pc::farmalloc(
        static_cast<unsigned long>(std::max<std::int32_t>(maxavail() - need / 2, 16)));
    if (p == nullptr) break;
    eaten.push_back(p);
  }
  // The loop can also end because an allocation failed, and then the menu might still fit and the
  // test would prove nothing.
  ASSERT_LT(maxavail(), need);
  const auto before = screen();
  // Set beforehand so that a 0 afterwards can only come from this call.
  xv_ok = 1;
  show(m, 100, 100, "wait 50\nclick left\nwait 50\n");
  EXPECT_EQ(xv_ok, 0) << "the beep";
  EXPECT_EQ(screen(), before);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(base_menu, nullptr);

  for (void* p : eaten) pc::farfree(p);
  // With the memory given back the same menu opens and chooses as usual, so the refusal left
  // nothing behind that blocks it.
  show(m, 100, 100, "wait 50\nmouse 110 118\nwait 50\nclick left\nwait 50\n");
  EXPECT_EQ(chosen, (std::vector<std::pair<Xv_opaque, int>>{{m, 1}}));
}

}  // namespace
