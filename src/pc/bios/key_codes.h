// The PC keyboard's codes for host keystrokes: what the BIOS puts in its key
// buffer, a word with the scan code in the high byte and the character code in
// the low byte (0 for extended keys: function keys, cursor keys, Alt keys).
#pragma once

#include <cstdint>
#include <optional>

#include "base/event.h"

namespace pc {

inline constexpr std::uint16_t key_word(std::uint8_t character, std::uint8_t scan) {
  return static_cast<std::uint16_t>(scan << 8 | character);
}
inline constexpr std::uint8_t key_character(std::uint16_t word) {
  return word & 0xFF;
}
inline constexpr std::uint8_t key_scan(std::uint16_t word) {
  return word >> 8;
}

// The buffer word for a keystroke, or nothing for a combination the BIOS
// ignores (Ctrl with most punctuation, characters the PC's code page lacks).
std::optional<std::uint16_t> bios_key_code(const base::KeyStroke& k);

}  // namespace pc
