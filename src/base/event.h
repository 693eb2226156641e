// Input as hosts deliver it: keys as the user pressed them, the pointer in
// screen pixels, and requests to the machine.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace base {

enum class Key : std::uint8_t {
  Character,  // a character key; `KeyStroke::ch` holds what the layout gave
  Enter,
  Esc,
  Tab,
  Backspace,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyStroke {
  Key key = Key::Character;
  char32_t ch = 0;  // for Key::Character: the character, shift already applied
  bool shift = false, ctrl = false, alt = false;
};

struct PointerMove {
  int x = 0, y = 0;  // screen pixels
};

struct Buttons {
  int mask = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

enum class LockKey : std::uint8_t { Scroll, Caps };

struct LockChange {
  LockKey lock = LockKey::Scroll;
  bool on = false;
};

struct CloseRequest {};  // window closed, SIGTERM, end of script
struct BreakRequest {};  // Ctrl-C in the window, SIGINT
struct Screenshot {
  std::string path;
};
struct MeasureLoop {};  // measure the sound loop's delay again (F12 in the window)

using Event = std::variant<KeyStroke, PointerMove, Buttons, LockChange, CloseRequest, BreakRequest,
                           Screenshot, MeasureLoop>;

}  // namespace base
