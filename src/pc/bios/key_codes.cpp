/*
 * Turns one host keystroke into the word that goes into the keyboard buffer. bios_key_code chooses
 * the path: F1 to F10 are computed, other named keys are looked up in kNamed, and characters go
 * through the Alt, Ctrl or plain route. Alt is tested before Ctrl, and both before Shift, so a
 * combination gets the codes of the first one that is held. The tables are constant and nothing is
 * kept between calls, so the result depends on the keystroke alone.
 */
#include "pc/bios/key_codes.h"

#include <array>

namespace pc {

namespace {

using base::Key;

struct NamedCodes {
  Key key;
  std::uint16_t plain, shift, ctrl, alt;
};

// The zero character byte marks an extended key: ext(0x48) is 0x4800.
constexpr std::uint16_t ext(std::uint8_t scan) {
  return key_word(0, scan);
}

// Ctrl and Alt with the cursor keys, Tab, Enter, Esc and Backspace give the
// enhanced keyboard's codes, as its BIOS puts them in the buffer.
constexpr NamedCodes kNamed[] = {
    {Key::Enter, key_word(0x0D, 0x1C), key_word(0x0D, 0x1C), key_word(0x0A, 0x1C), ext(0x1C)},
    {Key::Esc, key_word(0x1B, 0x01), key_word(0x1B, 0x01), key_word(0x1B, 0x01), ext(0x01)},
    {Key::Tab, key_word(0x09, 0x0F), ext(0x0F), ext(0x94), ext(0xA5)},
    {Key::Backspace, key_word(0x08, 0x0E), key_word(0x08, 0x0E), key_word(0x7F, 0x0E), ext(0x0E)},
    {Key::Space, key_word(0x20, 0x39), key_word(0x20, 0x39), key_word(0x20, 0x39),
     key_word(0x20, 0x39)},
    {Key::Up, ext(0x48), ext(0x48), ext(0x8D), ext(0x98)},
    {Key::Down, ext(0x50), ext(0x50), ext(0x91), ext(0xA0)},
    {Key::Left, ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)},
    {Key::Right, ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)},
    {Key::Home, ext(0x47), ext(0x47), ext(0x77), ext(0x97)},
    {Key::End, ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)},
    {Key::PgUp, ext(0x49), ext(0x49), ext(0x84), ext(0x99)},
    {Key::PgDn, ext(0x51), ext(0x51), ext(0x76), ext(0xA1)},
    {Key::Ins, ext(0x52), ext(0x52), ext(0x92), ext(0xA2)},
    {Key::Del, ext(0x53), ext(0x53), ext(0x93), ext(0xA3)},
    // F11 and F12 exist only on the enhanced keyboard; its BIOS codes.
    {Key::F11, ext(0x85), ext(0x87), ext(0x89), ext(0x8B)},
    {Key::F12, ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)},
};

// The US layout: each character and its shifted twin at the scan code of
// their key, row by row.
struct Row {
  // Scan code of the first character; the others follow one by one, so the e in the row at 0x10 is
  // 0x12.
  std::uint8_t first_scan;
  // Both strings must be equally long: us_scan stops at the end of this one and reads the other at
  // the same index.
  const char* plain;
  const char* shifted;
};

// The gaps between the rows belong to other keys, such as 0x0E, 0x0F and 0x1C, which kNamed gives
// to Backspace, Tab and Enter.
constexpr Row kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

constexpr std::uint8_t kSpaceScan = 0x39;

// Both characters of a key find the same code, 0x02 for 1 and for !. The result 0 means that no
// key of the US layout has the character.
std::uint8_t us_scan(char32_t c) {
  if (c == U' ') return kSpaceScan;
  for (const Row& row : kRows) {
    for (std::size_t i = 0; row.plain[i]; ++i) {
      if (static_cast<char32_t>(row.plain[i]) == c || static_cast<char32_t>(row.shifted[i]) == c)
        return static_cast<std::uint8_t>(row.first_scan + i);
    }
  }
  return 0;
}

// Code page 437, characters 80h to FFh, as Unicode.
constexpr std::array<char16_t, 128> kCodePage437 = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// ASCII stands for itself; the rest is searched in the table, whose index 0 is code 80h, so U+00E9
// at index 2 gives 82h. Control characters and 7Fh are in neither range and give nothing.
std::optional<std::uint8_t> code_page_437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kCodePage437.size(); ++i)
    if (kCodePage437[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

// Each modifier has its own run of ten codes, so Shift+F3 is 0x54 + 2 = 0x56. This needs F1 to F10
// to be consecutive in Key.
std::optional<std::uint16_t> function_key(const base::KeyStroke& k) {
  const int n = static_cast<int>(k.key) - static_cast<int>(Key::F1);  // 0 for F1
  if (k.alt) return ext(0x68 + n);
  if (k.ctrl) return ext(0x5E + n);
  if (k.shift) return ext(0x54 + n);
  return ext(0x3B + n);
}

std::optional<std::uint16_t> alt_character(char32_t c) {
  const std::uint8_t scan = us_scan(c);
  if (scan == 0 || scan == kSpaceScan) return std::nullopt;
  // The digit row, and - and =, move to their own codes under Alt.
  if (scan >= 0x02 && scan <= 0x0D) return ext(0x78 + (scan - 0x02));
  // Other keys keep their scan code and lose the character: Alt+A is 0x1E00.
  return ext(scan);
}

// Letters give 1 to 26 in either case: Ctrl+C is character 3 at scan code 0x2E, the word 0x2E03.
std::optional<std::uint16_t> ctrl_character(char32_t c) {
  const std::uint8_t scan = us_scan(c);
  if (c >= 'a' && c <= 'z') return key_word(static_cast<std::uint8_t>(c - 'a' + 1), scan);
  if (c >= 'A' && c <= 'Z') return key_word(static_cast<std::uint8_t>(c - 'A' + 1), scan);
  // Chosen by key and not by character, so 6 and ^ give the same word.
  switch (scan) {
    case 0x1A:  // [
      return key_word(0x1B, scan);
    case 0x1B:  // ]
      return key_word(0x1D, scan);
    case 0x2B:  // backslash
      return key_word(0x1C, scan);
    case 0x07:  // 6 ^
      return key_word(0x1E, scan);
    case 0x0C:  // - _
      return key_word(0x1F, scan);
    case 0x03:  // 2 @: the NUL character, which reads like an extended key
      return ext(scan);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint16_t> bios_key_code(const base::KeyStroke& k) {
  // Tested before the table, which has no rows for these keys; F11 and F12 are there because their
  // codes do not continue the runs.
  if (k.key >= Key::F1 && k.key <= Key::F10) return function_key(k);
  if (k.key != Key::Character) {
    for (const NamedCodes& n : kNamed) {
      if (n.key != k.key) continue;
      if (k.alt) return n.alt;
      if (k.ctrl) return n.ctrl;
      if (k.shift) return n.shift;
      return n.plain;
    }
    return std::nullopt;
  }
  if (k.alt) return alt_character(k.ch);
  if (k.ctrl) return ctrl_character(k.ch);
  // Shift needs no test here, as the character already differs: a gives 0x1E61 and A gives 0x1E41.
  const std::optional<std::uint8_t> character = code_page_437(k.ch);
  if (!character) return std::nullopt;
  // Characters beyond ASCII came through the host's layout, not a US key.
  return key_word(*character, us_scan(k.ch));
}

}  // namespace pc
