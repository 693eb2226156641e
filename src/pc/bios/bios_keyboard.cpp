#include "pc/bios/bios_keyboard.h"

#include <variant>

#include "pc/bios/key_codes.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

void set_bit(std::uint8_t& byte, std::uint8_t bit, bool on) {
  byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
}

}  // namespace

void BiosKeyboard::on_event(const base::Event& e) {
  if (const auto* k = std::get_if<base::KeyStroke>(&e)) {
    // Hosts tell the modifiers only with a keystroke, so the shift-state bits
    // show those of the latest one.
    modifiers_ = 0;
    set_bit(modifiers_, kLeftShift, k->shift);
    set_bit(modifiers_, kCtrl, k->ctrl);
    set_bit(modifiers_, kAlt, k->alt);
    if (k->key == base::Key::Ins && !k->shift && !k->ctrl && !k->alt) locks_ ^= kInsert;
    if (const auto word = bios_key_code(*k)) put(*word);
  } else if (const auto* l = std::get_if<base::LockChange>(&e)) {
    set_bit(locks_, l->lock == base::LockKey::Scroll ? kScrollLock : kCapsLock, l->on);
  }
}

bool BiosKeyboard::put(std::uint16_t word) {
  const std::size_t next = (tail_ + 1) % ring_.size();
  if (next == head_) {
    if (overflow_beep_) overflow_beep_(kOverflowBeepHz, kOverflowBeepMs);
    return false;
  }
  ring_[tail_] = word;
  tail_ = next;
  return true;
}

std::optional<std::uint16_t> BiosKeyboard::peek() const {
  if (head_ == tail_) return std::nullopt;
  return ring_[head_];
}

std::optional<std::uint16_t> BiosKeyboard::take() {
  const auto word = peek();
  if (word) head_ = (head_ + 1) % ring_.size();
  return word;
}

std::optional<std::uint8_t> BiosKeyboard::take_pending_scan() {
  const auto scan = pending_scan_;
  pending_scan_.reset();
  return scan;
}

std::uint16_t bios_read_key(Machine& m) {
  while (!m.keyboard().peek()) m.poll(false);
  m.poll(true);
  return *m.keyboard().take();
}

std::optional<std::uint16_t> bios_key_waiting(Machine& m) {
  m.poll(m.keyboard().peek().has_value());
  return m.keyboard().peek();
}

std::uint8_t bios_shift_state(Machine& m) {
  // A poll like the others: a loop that reads only the shift state waits
  // for a lock key, and lets device time pass meanwhile.
  m.poll(false);
  return m.keyboard().shift_state();
}

}  // namespace pc
