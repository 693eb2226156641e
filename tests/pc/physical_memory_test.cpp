// The registry that gives host memory physical addresses for the DMA.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bus/physical_memory.h"
#include "pc/machine/machine.h"

namespace {

// Checks the registry that pairs ranges of host memory with physical addresses, looked up in both
// directions. The first two tests go through a whole machine, where the free functions take no
// registry argument and rely on the CurrentMachine in scope; the last two use a bare registry. A
// mapping lasts only as long as the Registration that map() returns, so each test keeps that in a
// variable even if it never reads it.
TEST(PhysicalMemoryTest, AddressesAndPointersMapBothWays) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  std::vector<std::uint8_t> arena(0x20000);
  auto reg = m.memory().map(0x4010000, arena.data(), arena.size());
  EXPECT_EQ(pc::physical_address(arena.data()), 0x4010000u);
  EXPECT_EQ(pc::physical_address(&arena[0x1234]), 0x4011234u);
  EXPECT_EQ(pc::physical_pointer(0x402FFFF), &arena[0x1FFFF]);
  // The range is 0x4010000 + 0x20000 bytes, so 0x402FFFF is its last address.
  EXPECT_EQ(pc::physical_pointer(0x4030000), nullptr) << "one past the end";
  EXPECT_EQ(pc::physical_pointer(0x400FFFF), nullptr);
  int elsewhere = 0;
  EXPECT_EQ(pc::physical_address(&elsewhere), pc::kNoPhysicalAddress);
  // 0x402FF00 + 0x100 ends exactly at the range's end, 0x4030000; one byte more fails the whole
  // span.
  EXPECT_EQ(m.memory().span(0x402FF00, 0x100), &arena[0x1FF00]);
  EXPECT_EQ(m.memory().span(0x402FF00, 0x101), nullptr) << "a span must lie in one range";
}

TEST(PhysicalMemoryTest, TheFarHeapsArenaStartsOnA64KiBPage) {
  pc::Machine m;
  pc::CurrentMachine cm(m);
  const pc::FarHeap::Arena arena = m.heap().arena();
  EXPECT_EQ(pc::physical_address(arena.base), 0x10000u);
  EXPECT_EQ(pc::physical_pointer(0x10000 + std::uint32_t(arena.bytes) - 1),
            arena.base + arena.bytes - 1);
  EXPECT_EQ(pc::physical_pointer(0x10000 + std::uint32_t(arena.bytes)), nullptr);
  // A block the program allocates maps back to itself.
  void* first = m.heap().allocate(100);
  const std::uint32_t at = pc::physical_address(first);
  EXPECT_EQ(pc::physical_pointer(at), first);
  m.heap().release(first);
}

TEST(PhysicalMemoryTest, RangesMayNotOverlapOrLeaveTheAddressSpace) {
  pc::PhysicalMemory memory;
  std::vector<std::uint8_t> a(0x1000), b(0x1000);
  auto ra = memory.map(0x10000, a.data(), a.size());
  // 0x10800 lies inside the first range, 0x10000 to 0x10FFF.
  EXPECT_THROW((void)memory.map(0x10800, b.data(), b.size()), std::invalid_argument);
  // The physical range is free here; the host bytes are what is already mapped, and a second
  // address would make address_of ambiguous.
  EXPECT_THROW((void)memory.map(0x20000, a.data() + 8, 16), std::invalid_argument)
      << "the same memory twice";
  // 0x1000 bytes from here would run across kNoPhysicalAddress, the value that means no mapping.
  EXPECT_THROW((void)memory.map(pc::kNoPhysicalAddress - 0x800, b.data(), b.size()),
               std::invalid_argument);
  EXPECT_THROW((void)memory.map(0x20000, b.data(), 0), std::invalid_argument);
  auto rb = memory.map(0x11000, b.data(), b.size());  // adjacent is fine
  EXPECT_EQ(memory.pointer_to(0x11000), b.data());
}

TEST(PhysicalMemoryTest, ARegistrationHoldsItsRangeUntilItGoes) {
  pc::PhysicalMemory memory;
  std::vector<std::uint8_t> a(0x100);
  {
    auto r = memory.map(0x10000, a.data(), a.size());
    // The move hands over the mapping, which must survive it and go once, when the block ends.
    pc::PhysicalMemory::Registration moved = std::move(r);
    EXPECT_EQ(memory.pointer_to(0x10000), a.data());
  }
  EXPECT_EQ(memory.pointer_to(0x10000), nullptr);
  EXPECT_EQ(memory.address_of(a.data()), pc::kNoPhysicalAddress);

  // A registration may outlive its registry.
  auto registry = std::make_unique<pc::PhysicalMemory>();
  auto r = registry->map(0x10000, a.data(), a.size());
  // r is destroyed after this, at the end of the test, so its destructor must not touch the
  // registry that is gone.
  registry.reset();
}

}  // namespace
