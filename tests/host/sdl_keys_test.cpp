// SDL key and text events into key strokes: text for printable characters,
// key-down for the rest and for Alt and Ctrl combinations.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "host/sdl_keys.h"

namespace {

using base::Event;
using base::Key;
using base::KeyStroke;

// One row of the key-down table: the SDL key and modifier state given to key_down, and the fields
// expected in the one KeyStroke that comes out.
struct DownCase {
  const char* what;
  SDL_Keycode sym;
  Uint16 mod;
  Key key;
  // 0 where the key types no character; a Space stroke has a key of its own and still carries U'
  // '.
  char32_t ch;
  // Left and right modifiers count alike, and Num Lock or Caps Lock sets none of these: Alt-X with
  // Caps Lock is still a lower-case U'x' without shift.
  bool shift, ctrl, alt;
};

TEST(SdlKeysTest, KeyDownGivesNamedKeysAndCombinations) {
  const DownCase cases[] = {
      {"Enter", SDLK_RETURN, KMOD_NONE, Key::Enter, 0, false, false, false},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, Key::Enter, 0, false, false, false},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, Key::Esc, 0, false, false, false},
      {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, Key::Tab, 0, true, false, false},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Key::Backspace, 0, false, false, false},
      {"Up", SDLK_UP, KMOD_NONE, Key::Up, 0, false, false, false},
      {"Ctrl-Left", SDLK_LEFT, KMOD_RCTRL, Key::Left, 0, false, true, false},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, Key::PgDn, 0, false, false, false},
      {"Ins", SDLK_INSERT, KMOD_NONE, Key::Ins, 0, false, false, false},
      {"Del", SDLK_DELETE, KMOD_NONE, Key::Del, 0, false, false, false},
      {"F1", SDLK_F1, KMOD_NONE, Key::F1, 0, false, false, false},
      {"Alt-F10", SDLK_F10, KMOD_LALT, Key::F10, 0, false, false, true},
      {"Shift-F9", SDLK_F9, KMOD_LSHIFT, Key::F9, 0, true, false, false},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, Key::Up, 0, false, false, false},
      {"keypad 1 without Num Lock", SDLK_KP_1, KMOD_NONE, Key::End, 0, false, false, false},
      {"Alt-X", SDLK_x, KMOD_LALT, Key::Character, U'x', false, false, true},
      {"Alt-X with Caps Lock", SDLK_x, KMOD_RALT | KMOD_CAPS, Key::Character, U'x', false, false,
       true},
      {"Alt-Shift-X", SDLK_x, KMOD_LALT | KMOD_LSHIFT, Key::Character, U'x', true, false, true},
      {"Ctrl-A", SDLK_a, KMOD_LCTRL, Key::Character, U'a', false, true, false},
      {"Alt-1", SDLK_1, KMOD_LALT, Key::Character, U'1', false, false, true},
      {"Ctrl-[", SDLK_LEFTBRACKET, KMOD_LCTRL, Key::Character, U'[', false, true, false},
      {"Alt-Space", SDLK_SPACE, KMOD_LALT, Key::Space, U' ', false, false, true},
      {"Alt-keypad 5", SDLK_KP_5, KMOD_LALT | KMOD_NUM, Key::Character, U'5', false, false, true},
  };
  for (const DownCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new translator for each row, because a key-down can leave it set to drop the text that
    // follows, and no row may depend on the one before.
    host::KeyTranslator t;
    std::vector<Event> out;
    t.key_down(c.sym, c.mod, out);
    // This must stop the test on failure, since the next line reads out[0].
    ASSERT_EQ(out.size(), 1u);
    const auto& k = std::get<KeyStroke>(out[0]);
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(k.ch, c.ch);
    EXPECT_EQ(k.shift, c.shift);
    EXPECT_EQ(k.ctrl, c.ctrl);
    EXPECT_EQ(k.alt, c.alt);
  }
}

// Either Ctrl with C asks for a break, even with Shift held, and Pause does so with or without
// Ctrl.
TEST(SdlKeysTest, BreakKeysAskForABreakNotAKey) {
  const std::pair<SDL_Keycode, Uint16> cases[] = {{SDLK_c, KMOD_LCTRL},
                                                  {SDLK_c, KMOD_RCTRL | KMOD_LSHIFT},
                                                  {SDLK_PAUSE, KMOD_LCTRL},
                                                  {SDLK_PAUSE, KMOD_NONE},
                                                  {SDLK_CANCEL, KMOD_LCTRL}};
  for (const auto& [sym, mod] : cases) {
    SCOPED_TRACE(sym);
    host::KeyTranslator t;
    std::vector<Event> out;
    t.key_down(sym, mod, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<base::BreakRequest>(out[0]));
    // The count stays at 1, so the request is not followed by a typed character as well.
    t.text("c", out);
    EXPECT_EQ(out.size(), 1u) << "the text of a break key is dropped";
  }
}

// F11 toggles full screen and F12 measures the sound loop: with any modifier
// they give the program nothing, and the keys around them are still the
// program's.
TEST(SdlKeysTest, F11AndF12AreTheWindowsOwn) {
  const std::pair<SDL_Keycode, host::WindowKey> own[] = {
      {SDLK_F11, host::WindowKey::ToggleFullscreen}, {SDLK_F12, host::WindowKey::MeasureLoop}};
  for (const auto& [sym, what] : own) {
    // Each pair gets its own translator, so that nothing held over from one modifier can hide a
    // failure under the next.
    for (Uint16 mod : {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_RALT}) {
      SCOPED_TRACE(std::to_string(sym) + " " + std::to_string(mod));
      host::KeyTranslator t;
      std::vector<Event> out;
      EXPECT_EQ(host::window_key(sym), what);
      t.key_down(sym, mod, out);
      EXPECT_TRUE(out.empty());
      // Y without modifiers gives no event at key-down, so the single stroke below comes from its
      // text. If F11 or F12 had left a drop pending, that text would be lost and `out` would stay
      // empty.
      t.key_down(SDLK_y, KMOD_NONE, out);
      t.text("y", out);
      ASSERT_EQ(out.size(), 1u) << "the next key types as usual";
      EXPECT_EQ(std::get<KeyStroke>(out[0]).ch, U'y');
    }
  }
  for (SDL_Keycode sym : {SDLK_F10, SDLK_F9, SDLK_ESCAPE, SDLK_x})
    EXPECT_EQ(host::window_key(sym), host::WindowKey::None) << sym;
}

TEST(SdlKeysTest, PrintableKeysWaitForTheirText) {
  host::KeyTranslator t;
  std::vector<Event> out;
  // Shift and Caps Lock are in the list too: pressed alone they give no event.
  for (SDL_Keycode sym : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_SLASH, SDLK_LSHIFT, SDLK_CAPSLOCK})
    t.key_down(sym, KMOD_NONE, out);
  EXPECT_TRUE(out.empty());

  // The layout decides the character: Shift-2 types '"' on some layouts.
  t.key_down(SDLK_2, KMOD_LSHIFT, out);
  // text() is passed no modifiers, so the stroke's shift has to be remembered from the key-down
  // before it.
  t.text("\"", out);
  ASSERT_EQ(out.size(), 1u);
  const auto& k = std::get<KeyStroke>(out[0]);
  EXPECT_EQ(k.key, Key::Character);
  EXPECT_EQ(k.ch, U'"');
  EXPECT_TRUE(k.shift);

  // Events are appended, so the vector is emptied for the next count to start from zero.
  out.clear();
  t.key_down(SDLK_SPACE, KMOD_NONE, out);
  t.text(" ", out);
  ASSERT_EQ(out.size(), 1u);
  // A space that arrives as text becomes Key::Space, not Key::Character, the same key that
  // Alt-Space gives at key-down.
  EXPECT_EQ(std::get<KeyStroke>(out[0]).key, Key::Space);
  EXPECT_EQ(std::get<KeyStroke>(out[0]).ch, U' ');
}

TEST(SdlKeysTest, TextOfAnAltCombinationIsNotTypedTwice) {
  host::KeyTranslator t;
  std::vector<Event> out;
  t.key_down(SDLK_x, KMOD_LALT, out);
  // The key-down has already given the Alt-X stroke, so its text must add nothing.
  t.text("x", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::get<KeyStroke>(out[0]).alt);
  // Only that one text is dropped: the next plain key types again.
  t.key_down(SDLK_y, KMOD_NONE, out);
  t.text("y", out);
  // The Alt-X stroke is still at index 0 and the plain Y follows at index 1, without the earlier
  // Alt.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<KeyStroke>(out[1]).ch, U'y');
  EXPECT_FALSE(std::get<KeyStroke>(out[1]).alt);
}

TEST(SdlKeysTest, TextIsDecodedFromUtf8) {
  host::KeyTranslator t;
  std::vector<Event> out;
  // One call may hold several characters: these 2, 3 and 4 byte sequences, nine bytes in all, give
  // three strokes in order.
  t.text("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", out);  // e acute, euro sign, a note
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<KeyStroke>(out[0]).ch, U'\u00e9');
  EXPECT_EQ(std::get<KeyStroke>(out[1]).ch, U'\u20ac');
  EXPECT_EQ(std::get<KeyStroke>(out[2]).ch, U'\U0001F3B5');

  // Malformed sequences and control characters give nothing.
  const std::vector<char32_t> decoded = host::decode_utf8("a\x80\xc3(b\xff");
  EXPECT_EQ(decoded, (std::vector<char32_t>{U'a', U'(', U'b'}));
  out.clear();
  // Tab already gives its stroke at key-down, so taking it from the text as well would type it
  // twice.
  t.text("\t\x7f", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
