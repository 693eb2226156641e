// Choice settings and text fields: where a press lands on a setting, and
// the one-line editor with the checks of numeric fields.
#include <cstring>
#include <string>
#include <vector>

#include "pc/display/graphics.h"
#include "probe.h"
#include "toolkit/controls.h"
#include "toolkit_fixture.h"

namespace {

using namespace toolkit;

std::vector<int> notified;
void record_setting(Xv_opaque s) {
  notified.push_back(s->v.ssetting.sel_setting);
}

class Settings : public test::Toolkit {
 protected:
  Settings() {
    notified.clear();
    f = frame_at(100, 100, 300, 200, "f");
    s = xv_create(setting);
    std::strcpy(s->xv_label, "FS");
    s->x = 10;
    s->y = 10;
    for (const char* i : {"a", "b", "c"}) item_create(i);
    s->notify_handler = record_setting;
  }
  Xv_opaque f = nullptr, s = nullptr;
};

TEST_F(Settings, APressSelectsTheItemItLandsOn) {
  // Caption 2 characters: 20 wide; each one-character item 13.
  struct Case {
    int locx, sel;
  } cases[] = {{1, 2}, {20, 2}, {21, 1}, {33, 1}, {34, 2}, {46, 2}, {47, 3}, {59, 3}, {300, 3}};
  s->v.ssetting.exclusive = 1;
  for (const Case& c : cases) {
    s->v.ssetting.sel_setting = 2;
    ie_locx = c.locx;
    press_setting(s);
    EXPECT_EQ(s->v.ssetting.sel_setting, c.sel) << "at " << c.locx;
  }
}

TEST_F(Settings, ANonExclusiveItemIsToggled) {
  s->v.ssetting.sel_setting = 4;  // item 3 on
  ie_locx = 40;
  press_setting(s);
  EXPECT_EQ(s->v.ssetting.sel_setting, 6);
  press_setting(s);
  EXPECT_EQ(s->v.ssetting.sel_setting, 4);
  ie_locx = 10;
  press_setting(s);
  EXPECT_EQ(s->v.ssetting.sel_setting, 4) << "the caption toggles nothing";
}

TEST_F(Settings, TheLoopNotifiesAfterAPressOnTheCaptionToo) {
  s->v.ssetting.exclusive = 1;
  s->v.ssetting.sel_setting = 1;
  // The setting's corner on the screen is (115, 132).
  test::play(machine,
             "mouse 120 136\nwait 50\nclick left\nwait 50\nmouse 155 136\nwait 50\nclick left\n"
             "wait 50\n");
  try {
    xv_main_loop(f);
  } catch (const pc::ProgramExit&) {
  }
  EXPECT_EQ(notified, (std::vector<int>{1, 2}));
}

class Fields : public test::Toolkit {
 protected:
  Fields() {
    frame_at(0, 0, 600, 400, "f");
    total_view();
  }
  Xv_opaque field(const char* value, t_field_type type = text_field, int length = 20) {
    Xv_opaque t = xv_create(textfield);
    t->x = 100;
    t->y = 100;
    std::strcpy(t->v.stextfield.panel_value, value);
    t->v.stextfield.field_type = type;
    t->v.stextfield.value_length = length;
    return t;
  }
  // Edits t while the script plays; false if the editor was still waiting at its end.
  bool edit(Xv_opaque t, const std::string& script) {
    test::play(machine, script + "wait 50\n");
    try {
      edit_text_field(t);
      return true;
    } catch (const pc::ProgramExit&) {
      return false;
    }
  }
  std::string value(Xv_opaque t) { return t->v.stextfield.panel_value; }
};

TEST_F(Fields, TheFirstCharacterReplacesTheOldValueThenHomeInsertsOrOverwrites) {
  struct Case {
    int insert_mode;
    const char* script;
    const char* result;
  } cases[] = {
      {1, "type 5\n", "5"},
      {0, "type 5\n", "5"},
      {1, "type 5\nkey Home\ntype 2\n", "25"},
      {0, "type 5\nkey Home\ntype 2\n", "2"},
      {0, "key Home\ntype 7\n", "700"},  // Home was the first key
      {0, "key End\ntype 7\n", "1007"},
      {0, "key Left\nkey Left\nkey Backspace\n", "00"},
      {0, "key Home\nkey Del\nkey Right\nkey Del\n", "0"},
      {0, "key Home\nkey Ins\nkey Right\ntype 9\n", "1900"},
      {0, "key Esc\nkey Tab\nkey F1\nkey End\ntype 2\n", "1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Xv_opaque t = field("100");
    insert = c.insert_mode;
    ASSERT_TRUE(edit(t, std::string(c.script) + "key Enter\n"));
    EXPECT_EQ(value(t), c.result);
    EXPECT_STREQ(ulttxt, c.result);
  }
}

TEST_F(Fields, TheTextStopsAt59Characters) {
  const std::string typed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789xyz";
  const std::string full(59, 'q');
  struct Case {
    int insert_mode;
    const char* start;
    std::string script, result;
  } cases[] = {
      {0, "", "type " + typed + "\n", typed.substr(0, 58) + "z"},
      {1, "", "type " + typed + "\n", typed.substr(0, 58) + "z"},
      // End puts the cursor after the 59th character; what is typed there
      // replaces the 59th rather than running past the buffer.
      {0, full.c_str(), "key End\ntype AB\n", full.substr(0, 58) + "B"},
      {1, full.c_str(), "key End\ntype AB\n", full.substr(0, 58) + "B"},
      {1, full.c_str(), "key End\nkey Left\nkey Right\nkey Right\ntype C\n",
       full.substr(0, 58) + "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Xv_opaque t = field(c.start);
    insert = c.insert_mode;
    ASSERT_TRUE(edit(t, c.script + "key Enter\n"));
    EXPECT_EQ(value(t), c.result);
    EXPECT_EQ(std::strlen(ulttxt), 59u);
  }
}

TEST_F(Fields, CtrlRBringsBackTheTextLastAcceptedElsewhere) {
  Xv_opaque a = field("one");
  Xv_opaque b = field("two");
  ASSERT_TRUE(edit(a, "type hello\nkey Enter\n"));
  ASSERT_TRUE(edit(b, "key Ctrl-R\nkey Enter\n"));
  EXPECT_EQ(value(b), "hello");
  insert = 0;
  ASSERT_TRUE(edit(b, "type xy\nkey Ctrl-R\ntype z\nkey Enter\n"));
  EXPECT_EQ(value(b), "hezlo") << "the cursor stays where it was";
}

// A shorter text brought back past the cursor: the cursor comes back to
// its end, so what is typed next follows the text in either mode.
TEST_F(Fields, CtrlRWithAShorterTextPutsTheCursorAtItsEnd) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode ? "insert" : "overwrite");
    std::memset(ulttxt, 0, sizeof ulttxt);
    std::strcpy(ulttxt, "ab");
    Xv_opaque t = field("abcdef");
    insert = mode;
    ASSERT_TRUE(edit(t, "key End\nkey Ctrl-R\ntype x\nkey Enter\n"));
    EXPECT_EQ(value(t), "abx");
  }
}

TEST_F(Fields, AnIntegerFieldTakesOnlyValuesInItsRange) {
  struct Case {
    int min, before;
    const char* start;
    const char* script;
    int panel_int;
    const char* shown;
  } cases[] = {
      // 150 is refused; the editor reopens on its last character, where Del
      // takes the 0 away.
      {0, 7, "7", "type 150\nkey Enter\nkey Del\nkey Enter\n", 15, "15"},
      {0, 7, "7", "type 42\nkey Enter\n", 42, "42"},
      {0, 7, "7", "type 3.9\nkey Enter\n", 3, "3"},
      {0, 7, "7", "type 007\nkey Enter\n", 7, "7"},
      {0, 7, "7", "type -1\nkey Enter\ntype 99\nkey Enter\n", 99, "99"},
      {0, 7, "7", "key Backspace\nkey Enter\n", 0, "0"},  // empty reads as 0, in range
      {10, 42, "42", "key Backspace\nkey Backspace\nkey Enter\n", 42, "42"},  // empty: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Xv_opaque t = field(c.start, int_field);
    t->v.stextfield.min_value = c.min;
    t->v.stextfield.max_value = 99;
    t->v.stextfield.panel_int = c.before;
    insert = 0;
    ASSERT_TRUE(edit(t, c.script));
    EXPECT_EQ(t->v.stextfield.panel_int, c.panel_int);
    EXPECT_EQ(value(t), c.shown);
  }
}

TEST_F(Fields, ARealFieldReadsTheLongestNumberAtTheStart) {
  struct Case {
    const char* typed;
    double real;
  } cases[] = {{"2.5", 2.5}, {"2.5e1x", 25.0}, {"abc", 0.0}, {"-0.125", -0.125}};
  for (const Case& c : cases) {
    Xv_opaque t = field("1", real_field);
    ASSERT_TRUE(edit(t, std::string("type ") + c.typed + "\nkey Enter\n"));
    EXPECT_DOUBLE_EQ(t->v.stextfield.panel_real, c.real) << c.typed;
  }
}

TEST_F(Fields, TheViewFollowsTheCursorFromTheFirstKeyOn) {
  // Label "" puts the value box at x 107; five cells of 8.
  Xv_opaque t = field("abcdefghijkl", text_field, 5);
  insert = 0;
  std::vector<std::uint8_t> at_start, after_end;
  test::At a(machine, test::ms_from_now(machine, 25), [&] { at_start = screen(); });
  test::At b(machine, test::ms_from_now(machine, 75), [&] { after_end = screen(); });
  ASSERT_TRUE(edit(t, "wait 50\nkey End\nwait 50\nkey Enter\n"));
  ASSERT_FALSE(at_start.empty());
  ASSERT_FALSE(after_end.empty());
  auto cell = [](const std::vector<std::uint8_t>& s, int x0) {
    std::vector<std::uint8_t> c;
    for (int y = 100; y < 108; ++y)
      for (int x = x0; x < x0 + 8; ++x) c.push_back(s[y * 640 + x]);
    return c;
  };
  // What each character looks like in the editor's colours, drawn apart.
  pc::setfillstyle(pc::SOLID_FILL, c_normal);
  pc::setcolor(c_edit);
  const char* letters = "abcdefghijkl";
  std::vector<std::vector<std::uint8_t>> glyph;
  for (int i = 0; i < 12; ++i) {
    pc::bar(8 * i, 300, 8 * i + 7, 307);
    const char one[2] = {letters[i], '\0'};
    pc::outtextxy(8 * i, 300, one);
  }
  const auto reference = screen();
  auto ref = [&](int i) {
    std::vector<std::uint8_t> c;
    for (int y = 300; y < 308; ++y)
      for (int x = 8 * i; x < 8 * i + 8; ++x) c.push_back(reference[y * 640 + x]);
    return c;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cell(at_start, 107 + 8 * i), ref(i)) << "cell " << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(after_end, 107 + 8 * i), ref(8 + i)) << "cell " << i;
  int cursor_cell = 0;
  for (std::uint8_t p : cell(after_end, 107 + 32)) cursor_cell += p == c_overwrite;
  EXPECT_GT(cursor_cell, 0) << "the cursor's cell after the text";
}

// Accepting with the cursor in the last cell of the box: the field's redraw
// erases every column the editor drew in, the cursor's last one too.
TEST_F(Fields, TheRedrawAfterEditingLeavesNothingOfTheCursor) {
  for (int ins : {0, 1}) {
    SCOPED_TRACE(ins);
    Xv_opaque t = field("", text_field, 5);
    insert = ins;
    ASSERT_TRUE(edit(t, "type abcdefg\nkey Enter\n"));
    const std::vector<std::uint8_t> s = screen();
    int left = 0;
    for (int y = 100; y < 108; ++y)
      for (int x = 107; x < 107 + 8 * 5; ++x)
        left += s[y * 640 + x] == c_overwrite || s[y * 640 + x] == c_insert;
    EXPECT_EQ(left, 0);
  }
}

}  // namespace
