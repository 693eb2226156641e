// Physical addresses for host memory: the far heap registers its arena here so
// that the digitizer driver's address arithmetic and the DMA controller see
// one address space. Addresses are 32-bit; the DMA reaches the first 16 MiB
// (8-bit page register), as on an AT. Memory that no one registered has no
// address, and the DMA controller never touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

// What `physical_address` answers for memory that has no physical address;
// no range reaches it.
inline constexpr std::uint32_t kNoPhysicalAddress = 0xFFFFFFFF;

class PhysicalMemory {
  struct Range {
    std::uint32_t base = 0;
    std::uint8_t* memory = nullptr;
    std::size_t size = 0;
    std::uint64_t id = 0;
  };
  struct Ranges {
    std::vector<Range> list;
    std::uint64_t next_id = 1;
  };

 public:
  // A range's place in the address space, held until it goes. It may outlive
  // the registry (then it does nothing).
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    friend class PhysicalMemory;
    Registration(std::weak_ptr<Ranges> ranges, std::uint64_t id)
        : ranges_(std::move(ranges)), id_(id) {}
    void release();

    std::weak_ptr<Ranges> ranges_;
    std::uint64_t id_ = 0;
  };

  PhysicalMemory() = default;
  PhysicalMemory(const PhysicalMemory&) = delete;
  PhysicalMemory& operator=(const PhysicalMemory&) = delete;

  // Gives `size` bytes at `memory` the addresses `base` ... `base` + `size` - 1.
  // Throws std::invalid_argument when that leaves the address space or
  // overlaps a registered range (in addresses or in memory).
  [[nodiscard]] Registration map(std::uint32_t base, void* memory, std::size_t size);

  // kNoPhysicalAddress for memory outside every range.
  std::uint32_t address_of(const void* p) const;
  // Null for an address outside every range.
  std::uint8_t* pointer_to(std::uint32_t address) const;
  // The memory behind `size` bytes from `address`, or null unless one range
  // holds all of them.
  std::uint8_t* span(std::uint32_t address, std::size_t size) const;

 private:
  std::shared_ptr<Ranges> ranges_ = std::make_shared<Ranges>();
};

// The current machine's registry, for the program's drivers.
std::uint32_t physical_address(const void* p);
void* physical_pointer(std::uint32_t address);

}  // namespace pc
