/*
 * Moves bytes between a device and registered memory, one transfer call at a time, while port
 * reads and writes set up and watch the channel. A port access first lets the requester, if one is
 * set, catch up, so it meets the registers as they stand at that moment. Address and count have a
 * base, which the ports load, and a current value, which runs; auto-initialise copies the base
 * back. A change to address, count, page, mode or mask clears checked_, so that the next unmasked
 * transfer examines the block again.
 */
#include "pc/bus/dma_controller.h"

#include <algorithm>

namespace pc {

DmaController::DmaController(PortBus& bus, const PhysicalMemory& memory,
                             std::function<void()> waiting)
    : claim_(
          bus, *this,
          {kAddressPort, kCountPort, kStatusPort, kMaskPort, kModePort, kFlipFlopPort, kPagePort}),
      memory_(memory),
      waiting_(std::move(waiting)) {}

void DmaController::catch_up() {
  if (requester_) requester_->run_to_now();
}

std::uint8_t DmaController::byte_of(std::uint16_t word) {
  // The flip-flop is shared by address and count, reads and writes, so an odd number of accesses
  // swaps the halves of the next word unless the flip-flop port is written first.
  const bool high = high_byte_;
  high_byte_ = !high_byte_;
  return static_cast<std::uint8_t>(high ? word >> 8 : word & 0xFF);
}

void DmaController::set_byte_of(std::uint16_t& base, std::uint16_t& current, std::uint8_t value) {
  if (high_byte_)
    base = static_cast<std::uint16_t>((base & 0x00FF) | (value << 8));
  else
    base = static_cast<std::uint16_t>((base & 0xFF00) | value);
  // The running value is loaded too, so a block starts from what was last written.
  current = base;
  high_byte_ = !high_byte_;
  checked_ = false;
}

std::uint8_t DmaController::read(std::uint16_t port) {
  // The wait comes before the catch-up, so that the value read includes transfers that fall due
  // during it.
  if (port == kCountPort || port == kStatusPort) {
    if (waiting_) waiting_();
  }
  catch_up();
  switch (port) {
    case kAddressPort:
      return byte_of(current_address_);
    case kCountPort:
      return byte_of(current_count_);
    case kStatusPort: {
      const std::uint8_t status = terminal_count_ ? kTerminalCountBit : 0;
      terminal_count_ = false;
      return status;
    }
    case kPagePort:
      return page_;
    default:
      return 0xFF;  // mask, mode and flip-flop ports are write-only
  }
}

void DmaController::write(std::uint16_t port, std::uint8_t value) {
  catch_up();
  switch (port) {
    case kAddressPort:
      set_byte_of(base_address_, current_address_, value);
      break;
    case kCountPort:
      set_byte_of(base_count_, current_count_, value);
      break;
    case kMaskPort:
      if ((value & 0x03) == kChannel) {
        masked_ = (value & kMaskSet) != 0;
        checked_ = false;
      }
      break;
    case kModePort:
      if ((value & 0x03) == kChannel) {
        mode_ = value;
        checked_ = false;
      }
      break;
    case kFlipFlopPort:
      high_byte_ = false;
      break;
    case kPagePort:
      page_ = value;
      checked_ = false;
      break;
    default:
      break;  // the command register: the controller stays enabled
  }
}

std::uint32_t DmaController::current_physical_address() const {
  return static_cast<std::uint32_t>(page_) << 16 | current_address_;
}

bool DmaController::block_registered() const {
  // The address wraps within its 64 KiB page: the block is one or two pieces.
  const std::uint32_t length = std::uint32_t(current_count_) + 1;
  const std::uint32_t page_base = static_cast<std::uint32_t>(page_) << 16;
  std::uint32_t first = current_address_, first_length = 0;
  if (mode_ & kDecrement) {
    // Going down from 0x0003 with 6 bytes, the first piece is 0x0000 to 0x0003 and the rest 0xFFFE
    // to 0xFFFF.
    first_length = std::min<std::uint32_t>(length, current_address_ + 1u);
    first = current_address_ + 1u - first_length;
  } else {
    first_length = std::min<std::uint32_t>(length, 0x10000u - current_address_);
  }
  if (!memory_.span(page_base | first, first_length)) return false;
  const std::uint32_t rest = length - first_length;
  if (rest == 0) return true;
  const std::uint32_t second = (mode_ & kDecrement) ? 0x10000u - rest : 0;
  return memory_.span(page_base | second, rest) != nullptr;
}

void DmaController::step() {
  current_address_ = static_cast<std::uint16_t>(current_address_ + ((mode_ & kDecrement) ? -1 : 1));
  // The test sees the value before the decrement, so a count of n moves n + 1 bytes.
  if (current_count_-- != 0) return;
  // Terminal count: the count has run past its last byte and reads FFFFh.
  terminal_count_ = true;
  if (mode_ & kAutoInit) {
    current_address_ = base_address_;
    current_count_ = base_count_;
    checked_ = false;
  } else {
    masked_ = true;
  }
}

bool DmaController::transfer(std::uint8_t& data) {
  if (masked_) return false;
  if (!checked_) {
    refused_ = !block_registered();
    checked_ = true;
  }
  const std::uint8_t type = mode_ & kTypeMask;
  // The cell is looked up for each byte even after the block check, so a byte whose range has gone
  // meanwhile counts as refused.
  std::uint8_t* cell = refused_ ? nullptr : memory_.pointer_to(current_physical_address());
  if (type == kTypeWrite || type == kTypeRead) {
    if (!cell) {
      ++refused_bytes_;
      if (type == kTypeRead) data = 0xFF;
    } else if (type == kTypeWrite) {
      *cell = data;
    } else {
      data = *cell;
    }
  }
  // Refused and verify cycles step as well, so that terminal count still comes.
  step();
  return true;
}

}  // namespace pc
