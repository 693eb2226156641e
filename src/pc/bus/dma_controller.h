// The 8237 DMA controller as far as the digitizer uses it: channel 1 with its
// page register 83h. Transfers go only to memory registered in the physical
// memory; a block that is not wholly there is refused (the count runs, no
// byte is written or read).
#pragma once

#include <cstdint>
#include <functional>

#include "pc/bus/physical_memory.h"
#include "pc/bus/port_bus.h"

namespace pc {

// The device on channel 1: it catches up with its transfers before anyone
// looks at or changes the controller.
class DmaRequester {
 public:
  virtual ~DmaRequester() = default;
  virtual void run_to_now() = 0;
};

class DmaController final : public PortDevice {
 public:
  static constexpr std::uint16_t kAddressPort = 0x02;  // channel 1 address
  static constexpr std::uint16_t kCountPort = 0x03;    // channel 1 count
  static constexpr std::uint16_t kStatusPort = 0x08;   // read: status; write: command
  static constexpr std::uint16_t kMaskPort = 0x0A;     // single mask bit
  static constexpr std::uint16_t kModePort = 0x0B;
  static constexpr std::uint16_t kFlipFlopPort = 0x0C;  // any write: low byte next
  static constexpr std::uint16_t kPagePort = 0x83;      // channel 1 page (address bits 16-23)

  static constexpr int kChannel = 1;
  static constexpr std::uint8_t kTerminalCountBit = 1 << kChannel;
  // Mode register: bits 1-0 channel, 3-2 transfer type, 4 auto-initialise,
  // 5 address decrement, 7-6 mode.
  static constexpr std::uint8_t kTypeMask = 0x0C, kTypeVerify = 0x00, kTypeWrite = 0x04,
                                kTypeRead = 0x08, kAutoInit = 0x10, kDecrement = 0x20;
  static constexpr std::uint8_t kMaskSet = 0x04;

  // `waiting` runs at every read of the count and status: reading them is
  // waiting for the transfer.
  DmaController(PortBus& bus, const PhysicalMemory& memory, std::function<void()> waiting);

  void set_requester(DmaRequester* requester) { requester_ = requester; }

  std::uint8_t read(std::uint16_t port) override;
  void write(std::uint16_t port, std::uint8_t value) override;

  // One transfer cycle of channel 1 for its device: into memory `data` is
  // written, out of memory `data` receives the byte (FFh when refused).
  // False when the channel does not serve (masked, or its count has run out).
  bool transfer(std::uint8_t& data);

  std::uint32_t current_physical_address() const;
  std::uint16_t current_count() const { return current_count_; }
  std::uint8_t mode() const { return mode_; }
  bool masked() const { return masked_; }
  // Bytes that were not moved because the block lies outside registered memory.
  std::uint64_t refused_bytes() const { return refused_bytes_; }

 private:
  void catch_up();
  std::uint8_t byte_of(std::uint16_t word);
  void set_byte_of(std::uint16_t& base, std::uint16_t& current, std::uint8_t value);
  bool block_registered() const;
  void step();

  PortClaim claim_;
  const PhysicalMemory& memory_;
  std::function<void()> waiting_;
  DmaRequester* requester_ = nullptr;
  bool high_byte_ = false;  // the byte-pointer flip-flop
  std::uint16_t base_address_ = 0, current_address_ = 0;
  std::uint16_t base_count_ = 0, current_count_ = 0;
  std::uint8_t page_ = 0;
  std::uint8_t mode_ = 0;
  bool masked_ = true;
  bool terminal_count_ = false;  // status bit, cleared by reading the status
  bool checked_ = false;         // the block has been checked against memory
  bool refused_ = false;
  std::uint64_t refused_bytes_ = 0;
};

}  // namespace pc
