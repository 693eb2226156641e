/*
 * Keeps a list of ranges that tie physical addresses to host memory and searches it in both
 * directions. A call to map adds a range and hands back a Registration that owns the entry;
 * destroying or overwriting that object removes the range. Registrations hold the list weakly, so
 * they may be destroyed after the registry.
 */
#include "pc/bus/physical_memory.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "pc/machine/machine.h"

namespace pc {

PhysicalMemory::Registration::Registration(Registration&& other) noexcept
    : ranges_(std::move(other.ranges_)), id_(other.id_) {
  // Ids start at 1, so 0 matches no range.
  other.id_ = 0;
}

PhysicalMemory::Registration& PhysicalMemory::Registration::operator=(
    Registration&& other) noexcept {
  if (this != &other) {
    release();
    ranges_ = std::move(other.ranges_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

PhysicalMemory::Registration::~Registration() {
  release();
}

void PhysicalMemory::Registration::release() {
  if (auto ranges = ranges_.lock()) {
    std::erase_if(ranges->list, [this](const Range& r) { return r.id == id_; });
  }
  ranges_.reset();
  id_ = 0;
}

PhysicalMemory::Registration PhysicalMemory::map(std::uint32_t base, void* memory,
                                                 std::size_t size) {
  // Computed in 64 bits, this limit also keeps base + size below from overflowing and leaves
  // kNoPhysicalAddress outside every range.
  if (!memory || size == 0 || size >= std::uint64_t(kNoPhysicalAddress) - base)
    throw std::invalid_argument("physical memory range outside the address space");
  auto* bytes = static_cast<std::uint8_t*>(memory);
  // std::less orders pointers into unrelated blocks, which the built-in comparison does not
  // promise.
  const std::less<const std::uint8_t*> before;
  for (const Range& r : ranges_->list) {
    const bool addresses_apart = base + size <= r.base || r.base + r.size <= base;
    const bool memory_apart = !before(bytes, r.memory + r.size) || !before(r.memory, bytes + size);
    if (!addresses_apart || !memory_apart)
      throw std::invalid_argument("physical memory range overlaps another");
  }
  const std::uint64_t id = ranges_->next_id++;
  ranges_->list.push_back({base, bytes, size, id});
  return Registration(ranges_, id);
}

std::uint32_t PhysicalMemory::address_of(const void* p) const {
  const auto* b = static_cast<const std::uint8_t*>(p);
  const std::less<const std::uint8_t*> before;
  for (const Range& r : ranges_->list) {
    if (!before(b, r.memory) && before(b, r.memory + r.size))
      return r.base + static_cast<std::uint32_t>(b - r.memory);
  }
  return kNoPhysicalAddress;
}

std::uint8_t* PhysicalMemory::pointer_to(std::uint32_t address) const {
  return span(address, 1);
}

std::uint8_t* PhysicalMemory::span(std::uint32_t address, std::size_t size) const {
  for (const Range& r : ranges_->list) {
    // Subtracting within the range avoids the overflow that address + size could have. A span that
    // runs from one range into an adjoining one fails, since their host memory need not be
    // contiguous.
    if (address >= r.base && address - r.base < r.size && size <= r.size - (address - r.base))
      return r.memory + (address - r.base);
  }
  return nullptr;
}

std::uint32_t physical_address(const void* p) {
  return current().memory().address_of(p);
}

void* physical_pointer(std::uint32_t address) {
  return current().memory().pointer_to(address);
}

}  // namespace pc
