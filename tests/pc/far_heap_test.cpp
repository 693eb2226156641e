// The far heap: block sizes, first fit, merging, the top, the walk and the
// check, reallocation, and the run-time calls over the machine's heap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pc/dos/alloc.h"
#include "pc/dos/far_heap.h"
#include "pc/machine/machine.h"

namespace {

// Checks a FarHeap by its bookkeeping: what heap_block_bytes says a request costs, what core_left
// says remains above the top block, and what a walk from the lowest block upwards reports. Each
// FarHeapTest starts with a fresh arena of this size, so block positions and free space can be
// worked out in advance. Small extra allocations often serve as spacers, because a freed block at
// the top goes back to the arena and does not stay as a free block. The last tests go through the
// run-time calls on a machine's own heap, where misuse ends the program.
constexpr std::size_t kArena = 64 * 1024;

struct Walked {
  void* ptr;
  // The whole block, header and rounding included, not the bytes asked for.
  unsigned long size;
  int in_use;
};

// hi holds the position between calls. The loop stops at any result but _HEAPOK, so an empty or
// damaged heap simply gives a shorter list; check() tells them apart.
std::vector<Walked> walk(const pc::FarHeap& heap) {
  std::vector<Walked> blocks;
  pc::heapinfo hi;
  while (heap.walk(hi) == pc::_HEAPOK) blocks.push_back({hi.ptr, hi.size, hi.in_use});
  return blocks;
}

class FarHeapTest : public ::testing::Test {
 protected:
  pc::FarHeap heap{kArena};
};

TEST(HeapBlockBytes, HeaderAndRoundingToSixteen) {
  struct Case {
    std::size_t request, bytes;
  };
  // A block is the request plus a 16-byte header, rounded up to 16: 17 + 16 = 33 becomes 48, and
  // 113 + 16 = 129 becomes 144. A request of 0 costs nothing.
  constexpr Case kCases[] = {{0, 0},     {1, 32},    {16, 32},  {17, 48},
                             {100, 128}, {112, 128}, {113, 144}};
  for (const Case& c : kCases) EXPECT_EQ(pc::heap_block_bytes(c.request), c.bytes) << c.request;
  // Adding the header would wrap round to a small number; the largest value stays too big for any
  // arena.
  EXPECT_EQ(pc::heap_block_bytes(~std::size_t{0}), ~std::size_t{0}) << "saturates";
}

TEST_F(FarHeapTest, EachAllocationTakesExactlyItsBlockBytes) {
  for (std::size_t request : {1u, 15u, 16u, 17u, 1000u, 19201u}) {
    const std::size_t before = heap.core_left();
    void* p = heap.allocate(request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(before - heap.core_left(), pc::heap_block_bytes(request)) << request;
  }
  // Taken from a free block, the rest stays free.
  void* a = heap.allocate(1000);
  // Keeps a away from the top, so that releasing it leaves a free block to split.
  void* guard = heap.allocate(1);
  heap.release(a);
  ASSERT_EQ(heap.allocate(100), a);
  const auto blocks = walk(heap);
  ASSERT_GE(blocks.size(), 3u);
  // The last block is the guard, and the one before it is what was left of a: 1024 - 128 = 896
  // bytes.
  const Walked& rest = blocks[blocks.size() - 2];
  EXPECT_EQ(rest.in_use, 0);
  EXPECT_EQ(rest.size, pc::heap_block_bytes(1000) - pc::heap_block_bytes(100));
  EXPECT_NE(guard, nullptr);
}

TEST_F(FarHeapTest, FirstFitTakesTheLowestFreeBlockThatFits) {
  void* a = heap.allocate(200);
  // The spacers keep a and b from merging and b from being the top block.
  heap.allocate(16);
  void* b = heap.allocate(50);
  heap.allocate(16);
  heap.release(a);
  heap.release(b);
  EXPECT_EQ(heap.allocate(40), a) << "not b, the better fit";
  // Too large for the rest of a and for b: from the top.
  void* c = heap.allocate(150);
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(c), reinterpret_cast<std::uintptr_t>(b));
}

TEST_F(FarHeapTest, FreedNeighboursMergeIntoOneBlock) {
  void* a = heap.allocate(100);
  void* b = heap.allocate(200);
  void* c = heap.allocate(300);
  heap.allocate(1);  // keeps them below the top
  heap.release(b);
  // a, the free b, c and the spacer: b has used neighbours and cannot merge yet.
  ASSERT_EQ(walk(heap).size(), 4u);
  heap.release(a);
  // a merged with the free block above it, c now merges with the one below, so both directions are
  // covered.
  heap.release(c);
  const auto blocks = walk(heap);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].ptr, a);
  EXPECT_EQ(blocks[0].in_use, 0);
  EXPECT_EQ(blocks[0].size,
            pc::heap_block_bytes(100) + pc::heap_block_bytes(200) + pc::heap_block_bytes(300));
  EXPECT_EQ(heap.check(), pc::_HEAPOK);
}

TEST_F(FarHeapTest, FreeingTheTopBlockGivesItsRoomBackToTheArena) {
  void* a = heap.allocate(100);
  void* b = heap.allocate(100);
  heap.release(a);
  // a lies below b, so freeing it adds nothing to the room above the top: 65536 - 256.
  EXPECT_EQ(heap.core_left(), kArena - 2 * pc::heap_block_bytes(100));
  heap.release(b);
  EXPECT_EQ(heap.core_left(), kArena) << "b and the free a below it";
  EXPECT_EQ(heap.check(), pc::_HEAPEMPTY);
  pc::heapinfo hi;
  EXPECT_EQ(heap.walk(hi), pc::_HEAPEMPTY);
}

TEST_F(FarHeapTest, WalkedBlocksAndCoreLeftMakeUpTheArena) {
  std::vector<void*> kept;
  for (int i = 1; i <= 20; ++i) {
    void* p = heap.allocate(static_cast<std::size_t>(i) * 37);
    // Every third block is released while it is still the top one, so no holes arise and the last
    // kept block is the highest.
    if (i % 3 == 0)
      heap.release(p);
    else
      kept.push_back(p);
  }
  unsigned long total = 0;
  for (const Walked& w : walk(heap)) total += w.size;
  EXPECT_EQ(total + heap.core_left(), kArena);
  pc::heapinfo hi;
  // A walk goes on from the block that ptr names, so it can be started anywhere in the chain.
  hi.ptr = kept.back();
  EXPECT_EQ(heap.walk(hi), pc::_HEAPEND) << "after the last block";
  int dummy = 0;
  hi.ptr = &dummy;
  EXPECT_EQ(heap.walk(hi), pc::_HEAPCORRUPT) << "not a block";
}

TEST_F(FarHeapTest, ARequestThatDoesNotFitGivesNull) {
  EXPECT_EQ(heap.allocate(kArena), nullptr);
  EXPECT_EQ(heap.allocate(0), nullptr);
  // With its header this fills the arena to the last byte.
  void* all = heap.allocate(kArena - pc::kHeapHeaderBytes);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(heap.core_left(), 0u);
  EXPECT_EQ(heap.allocate(1), nullptr);
  heap.release(all);
  // What a caller takes for the largest block (the free space beyond the top
  // or the largest free block) can be allocated, and one unit more cannot.
  void* a = heap.allocate(30000);
  heap.allocate(1);
  heap.allocate(kArena - 30100);
  heap.release(a);
  unsigned long largest = heap.core_left();
  for (const Walked& w : walk(heap))
    if (!w.in_use && w.size > largest) largest = w.size;
  // The failing request comes first, while the free block is still there, so only its size can be
  // the cause.
  EXPECT_EQ(heap.allocate(largest - pc::kHeapHeaderBytes + 1), nullptr);
  EXPECT_NE(heap.allocate(largest - pc::kHeapHeaderBytes), nullptr);
}

TEST_F(FarHeapTest, CheckFindsAnOverwrittenHeader) {
  auto* a = static_cast<unsigned char*>(heap.allocate(32));
  void* b = heap.allocate(32);
  void* c = heap.allocate(32);
  heap.release(b);
  ASSERT_EQ(heap.check(), pc::_HEAPOK);
  // Writing past a's end reaches the header of the free block after it.
  const std::size_t past = pc::heap_block_bytes(32) - pc::kHeapHeaderBytes;
  a[past] ^= 0x01;
  EXPECT_EQ(heap.check(), pc::_HEAPCORRUPT);
  pc::heapinfo hi;
  // The first step reports a, whose header is intact; the next one reaches the damaged header.
  EXPECT_EQ(heap.walk(hi), pc::_HEAPOK);
  EXPECT_EQ(heap.walk(hi), pc::_HEAPCORRUPT);
  // Flipping the same bit again restores the header.
  a[past] ^= 0x01;
  EXPECT_EQ(heap.check(), pc::_HEAPOK);
  // The check word covers the whole header, of used blocks too.
  static_cast<unsigned char*>(c)[-3] ^= 0x80;
  EXPECT_EQ(heap.check(), pc::_HEAPCORRUPT);
  // The allocator itself does not trust the headers.
  EXPECT_NE(heap.allocate(10), nullptr);
}

TEST_F(FarHeapTest, ReallocateKeepsTheContentsAndTheBlockWhenItCan) {
  auto* a = static_cast<char*>(heap.allocate(40));
  std::strcpy(a, "kept");
  EXPECT_EQ(heap.reallocate(a, 4000), a) << "grows in place at the top";
  // Closes a in from above: from here it can only use the 4016 bytes it already had.
  void* b = heap.allocate(10);
  EXPECT_EQ(heap.reallocate(a, 20), a) << "shrinks in place";
  EXPECT_EQ(heap.reallocate(a, 1000), a) << "grows into the free rest behind it";
  // Needs 8016 bytes, more than there is below b, so the block must move and take its contents
  // along.
  auto* moved = static_cast<char*>(heap.reallocate(a, 8000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  EXPECT_STREQ(moved, "kept");
  EXPECT_FALSE(heap.allocated(a));
  EXPECT_EQ(heap.reallocate(moved, kArena), nullptr);
  EXPECT_STREQ(moved, "kept") << "a failed request leaves the block";
  EXPECT_EQ(heap.check(), pc::_HEAPOK);
  // A size of 0 frees the block and returns null, which is no failure here.
  EXPECT_EQ(heap.reallocate(b, 0), nullptr);
  EXPECT_FALSE(heap.allocated(b));
}

TEST_F(FarHeapTest, ZeroedAllocationIsZeroAndRefusesOverflow) {
  auto* p = static_cast<unsigned char*>(heap.allocate(256));
  // Dirties the memory first. The same address coming back below shows that the zeros were written
  // and were not there by chance.
  std::memset(p, 0xEE, 256);
  heap.release(p);
  auto* q = static_cast<unsigned char*>(heap.allocate_zeroed(16, 16));
  ASSERT_EQ(q, p);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(q[i], 0) << i;
  // The product does not fit in a size_t, so null must come back and not a block of a wrapped
  // size.
  EXPECT_EQ(heap.allocate_zeroed(~std::size_t{0} / 2, 4), nullptr);
}

// Random allocations, reallocations and frees: each block keeps its own
// contents, and the chain stays whole.
TEST_F(FarHeapTest, RandomUseKeepsBlocksApartAndTheChainWhole) {
  // What the test believes about a block: n is the size asked for, and each of those bytes holds
  // fill.
  struct Live {
    unsigned char* p;
    std::size_t n;
    unsigned char fill;
  };
  std::vector<Live> live;
  // A fixed seed, so a failing step number can be reached again.
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; ++step) {
    const int what = static_cast<int>(rng() % 3);
    if (what == 0 || live.empty()) {
      const std::size_t n = 1 + rng() % 2000;
      auto* p = static_cast<unsigned char*>(heap.allocate(n));
      // A full arena is an ordinary outcome here, not a failure.
      if (!p) continue;
      const auto fill = static_cast<unsigned char>(step);
      std::memset(p, fill, n);
      live.push_back({p, n, fill});
    } else {
      const std::size_t i = rng() % live.size();
      Live& l = live[i];
      // Checked before the block is freed or resized, so damage done by work on other blocks shows
      // up.
      for (std::size_t k = 0; k < l.n; ++k) ASSERT_EQ(l.p[k], l.fill) << "step " << step;
      if (what == 1) {
        heap.release(l.p);
        live.erase(live.begin() + static_cast<long>(i));
      } else {
        const std::size_t n = 1 + rng() % 3000;
        auto* p = static_cast<unsigned char*>(heap.reallocate(l.p, n));
        // After a failed reallocation the old block is still valid, so its record stays as it is.
        if (!p) continue;
        std::memset(p, l.fill, n);
        l.p = p;
        l.n = n;
      }
    }
    // Not compared with _HEAPOK, since the heap may be empty at this point.
    ASSERT_NE(heap.check(), pc::_HEAPCORRUPT) << "step " << step;
  }
  for (const Live& l : live) heap.release(l.p);
  // The whole arena is back only if every freed block merged down from the top.
  EXPECT_EQ(heap.core_left(), kArena);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(FarHeapTest, UnderAddressSanitizerFreeSpaceIsPoisoned) {
  // volatile keeps the compiler from dropping the writes.
  auto* p = static_cast<volatile char*>(heap.allocate(64));
  p[63] = 1;
  heap.release(const_cast<char*>(p));
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

class RunTimeHeapTest : public ::testing::Test {
 protected:
  // Static, so it can be called while the members are being initialised.
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.heap_bytes = 1 << 20;
    return c;
  }
  pc::Machine m{config()};
  pc::CurrentMachine cm{m};
};

TEST_F(RunTimeHeapTest, TheCallsWorkOnTheMachinesHeap) {
  EXPECT_EQ(pc::coreleft(), 1ul << 20);
  EXPECT_EQ(pc::heapcheck(), pc::_HEAPEMPTY);
  void* p = pc::farmalloc(1000);
  void* q = pc::farcalloc(10, 10);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  // 1000 bytes take 1024 and 10 x 10 take 128, leaving 1047424.
  EXPECT_EQ(pc::coreleft(), (1ul << 20) - pc::heap_block_bytes(1000) - pc::heap_block_bytes(100));
  pc::heapinfo hi;
  EXPECT_EQ(pc::heapwalk(&hi), pc::_HEAPOK);
  EXPECT_EQ(hi.ptr, p);
  EXPECT_EQ(pc::heapcheck(), pc::_HEAPOK);
  p = pc::farrealloc(p, 2000);
  EXPECT_NE(p, nullptr);
  // Freeing null does nothing and does not end the program.
  pc::farfree(nullptr);
  pc::farfree(p);
  pc::farfree(q);
  EXPECT_EQ(pc::coreleft(), 1ul << 20);
  // With a null pointer farrealloc simply allocates.
  EXPECT_NE(pc::farrealloc(nullptr, 10), nullptr);
}

TEST_F(RunTimeHeapTest, FreeingTwiceOrAForeignPointerEndsTheProgram) {
  void* p = pc::farmalloc(100);
  pc::farfree(p);
  EXPECT_THROW(pc::farfree(p), pc::ProgramExit);
  int local = 0;
  EXPECT_THROW(pc::farfree(&local), pc::ProgramExit);
  void* q = pc::farmalloc(100);
  // The pointer is aligned like a block's start, so alignment alone cannot be what refuses it.
  EXPECT_THROW(pc::farrealloc(static_cast<char*>(q) + 16, 10), pc::ProgramExit)
      << "inside a block, not its start";
}

}  // namespace
