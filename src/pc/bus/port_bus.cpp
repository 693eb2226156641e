#include "pc/bus/port_bus.h"

#include <cinttypes>

namespace pc {

PortBus::PortBus(Clock& clock)
    : clock_(clock), handlers_(std::make_unique<std::array<PortDevice*, 65536>>()) {
  handlers_->fill(nullptr);
}

PortBus::~PortBus() {
  if (trace_) std::fclose(trace_);
}

void PortBus::claim(std::uint16_t port, PortDevice& device) {
  (*handlers_)[port] = &device;
}

void PortBus::release(std::uint16_t port, const PortDevice& device) {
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
  if (trace_) {
    std::fprintf(trace_, "%" PRId64 " %03X %02X\n", clock_.now() / kMicrosecond,
                 static_cast<unsigned>(port), static_cast<unsigned>(value));
  }
  if (PortDevice* d = (*handlers_)[port]) d->write(port, value);
}

void PortBus::trace_to(std::FILE* file) {
  if (trace_) std::fclose(trace_);
  trace_ = file;
}

PortClaim::PortClaim(PortBus& bus, PortDevice& device, std::initializer_list<std::uint16_t> ports)
    : bus_(bus), device_(device), ports_(ports) {
  for (auto p : ports_) bus_.claim(p, device_);
}

PortClaim::~PortClaim() {
  for (auto p : ports_) bus_.release(p, device_);
}

}  // namespace pc
