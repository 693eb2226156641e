// SDL keyboard events into host key strokes. Printable characters come from
// text input, which knows the host's layout; everything else, and any key
// held with Alt or Ctrl, from the key-down event. Pure: no window needed.
#pragma once

#include <SDL_keycode.h>

#include <vector>

#include "base/event.h"

namespace host {

// Keys the window keeps for itself, with any modifier: the program has no
// command on them, and they never reach it.
enum class WindowKey { None, ToggleFullscreen, MeasureLoop };
WindowKey window_key(SDL_Keycode sym);

class KeyTranslator {
 public:
  // A key-down event. Printable keys without Alt or Ctrl give nothing here:
  // their text event follows; the window's own keys give nothing at all.
  void key_down(SDL_Keycode sym, Uint16 mod, std::vector<base::Event>& out);
  // A text-input event (UTF-8). Dropped when the key behind it was taken
  // as an Alt or Ctrl combination.
  void text(const char* utf8, std::vector<base::Event>& out);

 private:
  bool text_taken_ = false;  // the last key down already gave its stroke
  bool shift_ = false;       // shift state at the last key down
};

// Decodes UTF-8; malformed bytes are skipped.
std::vector<char32_t> decode_utf8(const char* s);

}  // namespace host
