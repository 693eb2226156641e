// The ISA I/O port bus: devices claim ports; every access costs one bus cycle
// of device time; an unclaimed port reads FFh.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "pc/machine/clock.h"

namespace pc {

class TraceFile;

inline constexpr Nanos kBusCycle = 1 * kMicrosecond;

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t read(std::uint16_t port) = 0;
  virtual void write(std::uint16_t port, std::uint8_t value) = 0;
};

class PortBus {
 public:
  explicit PortBus(Clock& clock);
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;
  ~PortBus();

  void claim(std::uint16_t port, PortDevice& device);
  void release(std::uint16_t port, const PortDevice& device);
  bool claimed(std::uint16_t port) const { return (*handlers_)[port] != nullptr; }

  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);

  // Every port write from here on into `trace` (which the bus owns).
  void trace_to(std::unique_ptr<TraceFile> trace);
  // The trace, or null.
  TraceFile* trace() { return trace_.get(); }

  std::uint64_t accesses() const { return accesses_; }

 private:
  Clock& clock_;
  std::unique_ptr<std::array<PortDevice*, 65536>> handlers_;
  std::unique_ptr<TraceFile> trace_;
  std::uint64_t accesses_ = 0;
};

// A device's claim on a set of ports, released when it goes.
class PortClaim {
 public:
  PortClaim(PortBus& bus, PortDevice& device, std::initializer_list<std::uint16_t> ports);
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;
  ~PortClaim();

 private:
  PortBus& bus_;
  PortDevice& device_;
  std::vector<std::uint16_t> ports_;
};

}  // namespace pc
