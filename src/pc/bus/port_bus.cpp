/*
 * Routes port accesses through a table of 65536 device pointers, one for each 16-bit port number,
 * so an index cannot run out of range. Both directions charge the bus cycle first, so the device
 * and the trace see the time after it. PortClaim fills its entries on construction and empties
 * them on destruction.
 */
#include "pc/bus/port_bus.h"

#include "pc/bus/trace_file.h"

namespace pc {

PortBus::PortBus(Clock& clock)
    : clock_(clock), handlers_(std::make_unique<std::array<PortDevice*, 65536>>()) {
  handlers_->fill(nullptr);
}

PortBus::~PortBus() = default;

void PortBus::trace_to(std::unique_ptr<TraceFile> trace) {
  trace_ = std::move(trace);
}

void PortBus::claim(std::uint16_t port, PortDevice& device) {
  (*handlers_)[port] = &device;
}

void PortBus::release(std::uint16_t port, const PortDevice& device) {
  // A later claim replaces an earlier one, so the displaced device must not clear its successor's
  // entry.
  if ((*handlers_)[port] == &device) (*handlers_)[port] = nullptr;
}

std::uint8_t PortBus::in(std::uint16_t port) {
  ++accesses_;
  clock_.spend(kBusCycle);
  PortDevice* d = (*handlers_)[port];
  return d ? d->read(port) : 0xFF;
}

void PortBus::out(std::uint16_t port, std::uint8_t value) {
  ++accesses_;
  clock_.spend(kBusCycle);
  if (trace_) trace_->write(clock_.now(), port, value);
  if (PortDevice* d = (*handlers_)[port]) d->write(port, value);
}

PortClaim::PortClaim(PortBus& bus, PortDevice& device, std::initializer_list<std::uint16_t> ports)
    : bus_(bus), device_(device), ports_(ports) {
  for (auto p : ports_) bus_.claim(p, device_);
}

PortClaim::~PortClaim() {
  for (auto p : ports_) bus_.release(p, device_);
}

}  // namespace pc
