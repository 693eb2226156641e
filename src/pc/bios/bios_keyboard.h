// The BIOS keyboard: the 15-key type-ahead buffer that the keyboard interrupt
// fills from keystrokes, the shift-state byte with its lock toggles, and the
// int 16h services over them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "pc/machine/service.h"

namespace pc {

class Machine;

class BiosKeyboard final : public ServiceClient {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Shift-state byte (int 16h function 02h).
  static constexpr std::uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08,
                                kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40,
                                kInsert = 0x80;

  // The beep of a keystroke that finds the buffer full.
  static constexpr unsigned kOverflowBeepHz = 1000, kOverflowBeepMs = 50;
  using Beep = std::function<void(unsigned frequency_hz, unsigned duration_ms)>;

  void on_event(const base::Event& e) override;

  // Puts a key word (scan code high, character low) at the buffer's end as
  // the keyboard interrupt does; a full buffer drops it with the beep.
  bool put(std::uint16_t word);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> take();
  std::size_t size() const { return (tail_ + ring_.size() - head_) % ring_.size(); }

  std::uint8_t shift_state() const { return locks_ | modifiers_; }

  // Does nothing until set.
  void set_overflow_beep(Beep beep) { overflow_beep_ = std::move(beep); }

  // The second byte of an extended key read through the console (getch):
  // its scan code, kept for the next read.
  std::optional<std::uint8_t> take_pending_scan();
  void set_pending_scan(std::uint8_t scan) { pending_scan_ = scan; }
  bool scan_pending() const { return pending_scan_.has_value(); }

 private:
  // One slot stays empty, so head == tail means empty, as in the BIOS ring.
  std::array<std::uint16_t, kCapacity + 1> ring_{};
  std::size_t head_ = 0, tail_ = 0;
  std::uint8_t locks_ = 0;      // Scroll Lock, Caps Lock, Insert
  std::uint8_t modifiers_ = 0;  // Shift, Ctrl, Alt as the latest keystroke had them
  Beep overflow_beep_;
  std::optional<std::uint8_t> pending_scan_;
};

// int 16h function 00h: waits for a key and removes it.
std::uint16_t bios_read_key(Machine& m);
// int 16h function 01h: the waiting key, left in the buffer.
std::optional<std::uint16_t> bios_key_waiting(Machine& m);
// int 16h function 02h; a poll, so that a loop on it lets device time pass.
std::uint8_t bios_shift_state(Machine& m);

}  // namespace pc
