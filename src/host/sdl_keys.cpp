/*
 * Turns SDL key-down and text-input events into strokes and break requests appended to the
 * caller's vector. One key press can reach both key_down and text, so key_down records in
 * text_taken_ whether the text that follows must be dropped. It also records the shift state,
 * because text is handed only the characters. Events therefore have to be fed in the order they
 * arrive, key_down before its text.
 */
#include "host/sdl_keys.h"

#include <optional>

namespace host {

namespace {

std::optional<base::Key> named_key(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return base::Key::Enter;
    case SDLK_ESCAPE:
      return base::Key::Esc;
    case SDLK_TAB:
      return base::Key::Tab;
    case SDLK_BACKSPACE:
      return base::Key::Backspace;
    case SDLK_UP:
      return base::Key::Up;
    case SDLK_DOWN:
      return base::Key::Down;
    case SDLK_LEFT:
      return base::Key::Left;
    case SDLK_RIGHT:
      return base::Key::Right;
    case SDLK_HOME:
      return base::Key::Home;
    case SDLK_END:
      return base::Key::End;
    case SDLK_PAGEUP:
      return base::Key::PgUp;
    case SDLK_PAGEDOWN:
      return base::Key::PgDn;
    case SDLK_INSERT:
      return base::Key::Ins;
    case SDLK_DELETE:
      return base::Key::Del;
    default:
      break;
  }
  // Relies on base::Key listing F1 to F12 in the same unbroken order as SDL: SDLK_F3 gives F1 + 2.
  // From key_down only F1 to F10 get here, as window_key takes the other two first.
  if (sym >= SDLK_F1 && sym <= SDLK_F12)
    return static_cast<base::Key>(static_cast<int>(base::Key::F1) + (sym - SDLK_F1));
  // The keypad without Num Lock is the cursor block, as on the PC.
  if (!num_lock) {
    switch (sym) {
      case SDLK_KP_8:
        return base::Key::Up;
      case SDLK_KP_2:
        return base::Key::Down;
      case SDLK_KP_4:
        return base::Key::Left;
      case SDLK_KP_6:
        return base::Key::Right;
      case SDLK_KP_7:
        return base::Key::Home;
      case SDLK_KP_1:
        return base::Key::End;
      case SDLK_KP_9:
        return base::Key::PgUp;
      case SDLK_KP_3:
        return base::Key::PgDn;
      case SDLK_KP_0:
        return base::Key::Ins;
      case SDLK_KP_PERIOD:
        return base::Key::Del;
      default:
        break;
    }
  }
  // With Num Lock on, keypad digits end here too, so key_down can treat them as characters.
  return std::nullopt;
}

// What a keypad key types with Alt or Ctrl held.
char32_t keypad_character(SDL_Keycode sym) {
  // SDL orders the keypad 1 to 9 and then 0, so 0 needs its own case below; SDLK_KP_5 gives U'1' +
  // 4 = U'5'.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return U'1' + (sym - SDLK_KP_1);
  switch (sym) {
    case SDLK_KP_0:
      return U'0';
    case SDLK_KP_PERIOD:
      return U'.';
    case SDLK_KP_PLUS:
      return U'+';
    case SDLK_KP_MINUS:
      return U'-';
    case SDLK_KP_MULTIPLY:
      return U'*';
    case SDLK_KP_DIVIDE:
      return U'/';
    default:
      return 0;
  }
}

}  // namespace

WindowKey window_key(SDL_Keycode sym) {
  if (sym == SDLK_F11) return WindowKey::ToggleFullscreen;
  return sym == SDLK_F12 ? WindowKey::MeasureLoop : WindowKey::None;
}

void KeyTranslator::key_down(SDL_Keycode sym, Uint16 mod, std::vector<base::Event>& out) {
  const bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
  shift_ = mod & KMOD_SHIFT;
  // Set afresh on each key down, before any return, so a combination that brought no text cannot
  // swallow the text of a later key.
  text_taken_ = ctrl || alt;
  if (window_key(sym) != WindowKey::None) return;
  if (sym == SDLK_PAUSE || (ctrl && (sym == SDLK_c || sym == SDLK_CANCEL))) {
    out.emplace_back(base::BreakRequest{});
    text_taken_ = true;
    return;
  }
  base::KeyStroke k;
  k.shift = shift_;
  k.ctrl = ctrl;
  k.alt = alt;
  if (auto named = named_key(sym, mod & KMOD_NUM)) {
    k.key = *named;
    out.emplace_back(k);
    return;
  }
  if (!ctrl && !alt) return;  // its text event brings the character
  if (sym == SDLK_SPACE) {
    k.key = base::Key::Space;
    k.ch = U' ';
  } else if (sym > SDLK_SPACE && sym < SDLK_DELETE) {
    // The layout's unshifted character: letters lower case.
    k.key = base::Key::Character;
    // SDL keycodes in this range equal the character's code, so Ctrl+Shift+A gives U'a' with shift
    // set.
    k.ch = static_cast<char32_t>(sym);
  } else if (char32_t c = keypad_character(sym)) {
    k.key = base::Key::Character;
    k.ch = c;
  } else {
    return;  // a modifier on its own, or a key the PC did not have
  }
  out.emplace_back(k);
}

void KeyTranslator::text(const char* utf8, std::vector<base::Event>& out) {
  if (text_taken_) {
    text_taken_ = false;
    return;
  }
  for (char32_t c : decode_utf8(utf8)) {
    if (c < 0x20 || c == 0x7F) continue;
    base::KeyStroke k;
    k.key = c == U' ' ? base::Key::Space : base::Key::Character;
    k.ch = c;
    k.shift = shift_;
    out.emplace_back(k);
  }
}

// The lead byte tells how many continuation bytes follow, and each of them adds six bits: C3 A9
// gives 3, then 3 << 6 | 0x29 = 0xE9.
std::vector<char32_t> decode_utf8(const char* s) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    const unsigned char b = *p;
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      ++p;  // a stray continuation byte or an invalid lead
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      // The closing zero fails this test as well, so a cut-off sequence never reads past the end.
      // p stays on the byte that failed, which is then decoded as a new lead.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = c << 6 | (*p & 0x3F);
    }
    if (ok) out.push_back(c);
  }
  return out;
}

}  // namespace host
