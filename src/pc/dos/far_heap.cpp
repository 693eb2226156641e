/*
 * Hands out blocks of one arena, tracking them by offset in two maps, free_ and used_, which walk
 * and check compare with the headers in the arena. Allocation uses a free block or raises top_;
 * freeing merges neighbours and may lower top_ again. Between calls the blocks fill the space from
 * 0 to top_ without gaps, no two free blocks touch, and none ends at top_. release and reallocate
 * need a pointer that allocated accepts.
 */
#include "pc/dos/far_heap.h"

#include <algorithm>
#include <cstring>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace pc {

static_assert(alignof(std::max_align_t) >= kHeapAlignment);

namespace {

// The offset of a pointer that cannot be a block's contents.
constexpr std::size_t kNoBlock = ~std::size_t{0};

}  // namespace

// The arena size is rounded down to whole 16-byte units, so 1000 bytes become 992, while the
// storage count is rounded up to cover them.
FarHeap::FarHeap(std::size_t arena_bytes) : bytes_(arena_bytes & ~(kHeapAlignment - 1)) {
  const std::size_t units = (bytes_ + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  storage_ = std::make_unique_for_overwrite<std::max_align_t[]>(units);
  base_ = reinterpret_cast<std::byte*>(storage_.get());
  // Under AddressSanitizer, free space is poisoned: a program reading or
  // writing beyond its blocks is caught at the access.
  ASAN_POISON_MEMORY_REGION(base_, bytes_);
}

// Members are destroyed after this body, so the poison is lifted before the storage is given back.
FarHeap::~FarHeap() {
  ASAN_UNPOISON_MEMORY_REGION(base_, bytes_);
}

// Mixing in the offset ties the word to the header's place, so that a header copied from another
// block can be told apart.
std::uint32_t FarHeap::check_word(std::size_t offset, const Header& h) const {
  std::uint64_t x = (h.size ^ (std::uint64_t{h.in_use} << 56)) * 0x9E3779B97F4A7C15ull;
  x ^= offset * 0xC2B2AE3D27D4EB4Full;
  x ^= x >> 29;
  return static_cast<std::uint32_t>(x ^ (x >> 32)) ^ 0x5EB1A5EDu;
}

void FarHeap::write_header(std::size_t offset, std::size_t size, bool in_use) {
  Header h;
  h.size = size;
  h.in_use = in_use ? 1 : 0;
  h.check = check_word(offset, h);
  ASAN_UNPOISON_MEMORY_REGION(base_ + offset, sizeof h);
  std::memcpy(base_ + offset, &h, sizeof h);
}

FarHeap::Header FarHeap::read_header(std::size_t offset) const {
  Header h;
  std::memcpy(&h, base_ + offset, sizeof h);
  return h;
}

bool FarHeap::header_intact(std::size_t offset, std::size_t size, bool in_use) const {
  const Header h = read_header(offset);
  return h.size == size && h.in_use == (in_use ? 1u : 0u) && h.check == check_word(offset, h);
}

// Works on integers because C++ leaves the ordering of pointers into different objects
// unspecified.
bool FarHeap::in_arena(const void* p) const {
  const auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(base_);
  return a >= b && a - b < bytes_;
}

// Turns a contents address into the offset of its header: base_ + 48 gives 32. A result other than
// kNoBlock shows only that the address is aligned and in range; the maps tell whether a block
// starts there.
std::size_t FarHeap::offset_of(const void* block) const {
  const auto a = reinterpret_cast<std::uintptr_t>(block);
  const auto b = reinterpret_cast<std::uintptr_t>(base_);
  if (a < b + kHeapHeaderBytes || a - b > bytes_ || (a - b) % kHeapAlignment != 0) return kNoBlock;
  return a - b - kHeapHeaderBytes;
}

bool FarHeap::allocated(const void* block) const {
  const std::size_t offset = offset_of(block);
  return offset != kNoBlock && used_.count(offset) != 0;
}

// Size 0 can stand for no block because a block holds at least its header. in_use is then left
// unchanged.
std::size_t FarHeap::block_size(std::size_t offset, bool& in_use) const {
  if (const auto u = used_.find(offset); u != used_.end()) {
    in_use = true;
    return u->second;
  }
  if (const auto f = free_.find(offset); f != free_.end()) {
    in_use = false;
    return f->second;
  }
  return 0;
}

void FarHeap::make_used(std::size_t offset, std::size_t size) {
  ASAN_UNPOISON_MEMORY_REGION(base_ + offset, size);
  used_[offset] = size;
  write_header(offset, size, true);
}

void* FarHeap::allocate(std::size_t request) {
  if (request == 0 || request > bytes_) return nullptr;
  const std::size_t need = heap_block_bytes(request);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    const std::size_t offset = it->first, size = it->second;
    free_.erase(it);
    // A request of 20 needs 48 bytes, so a free block of 128 leaves 80 as a new free block. Sizes
    // are multiples of 16, so even the smallest rest has room for its header.
    if (size > need) {
      free_[offset + need] = size - need;
      write_header(offset + need, size - need, false);
    }
    make_used(offset, need);
    return payload(offset);
  }
  if (core_left() < need) return nullptr;
  const std::size_t offset = top_;
  top_ += need;
  make_used(offset, need);
  return payload(offset);
}

void* FarHeap::allocate_zeroed(std::size_t count, std::size_t request) {
  // Dividing avoids an overflow in count * request: what passes is at most bytes_. A request of 0
  // skips the division and gets null from allocate.
  if (request != 0 && count > bytes_ / request) return nullptr;
  void* p = allocate(count * request);
  if (p) std::memset(p, 0, count * request);
  return p;
}

void FarHeap::free_block(std::size_t offset) {
  std::size_t start = offset, end = offset + used_.at(offset);
  used_.erase(offset);
  if (const auto next = free_.find(end); next != free_.end()) {
    end += next->second;
    free_.erase(next);
  }
  // lower_bound gives the first free block at or above start, so the one before it is the only
  // candidate to end exactly at start.
  if (auto prev = free_.lower_bound(start); prev != free_.begin()) {
    --prev;
    if (prev->first + prev->second == start) {
      start = prev->first;
      free_.erase(prev);
    }
  }
  // Covers the headers swallowed by the merge too. It must come before write_header, which makes
  // the header at start addressable again.
  ASAN_POISON_MEMORY_REGION(base_ + start, end - start);
  if (end == top_) {
    top_ = start;
    return;
  }
  free_[start] = end - start;
  write_header(start, end - start, false);
}

void FarHeap::release(void* block) {
  free_block(offset_of(block));
}

void* FarHeap::reallocate(void* block, std::size_t request) {
  const std::size_t offset = offset_of(block);
  const std::size_t size = used_.at(offset);
  if (request == 0) {
    free_block(offset);
    return nullptr;
  }
  if (request > bytes_) return nullptr;
  const std::size_t need = heap_block_bytes(request);
  if (need <= size) {
    // Shrinking from 100 to 20 bytes cuts the block from 128 to 48. The other 80 are first made a
    // used block, because free_block accepts only those, and it then merges them with free space
    // behind.
    if (need < size) {
      make_used(offset, need);
      make_used(offset + need, size - need);
      free_block(offset + need);
    }
    return block;
  }
  const std::size_t end = offset + size;
  // The highest block can grow in place into the arena above it.
  if (end == top_ && bytes_ - offset >= need) {
    top_ = offset + need;
    make_used(offset, need);
    return block;
  }
  if (const auto next = free_.find(end); next != free_.end() && size + next->second >= need) {
    const std::size_t joined = size + next->second;
    free_.erase(next);
    if (joined > need) {
      free_[offset + need] = joined - need;
      write_header(offset + need, joined - need, false);
    }
    make_used(offset, need);
    return block;
  }
  // The old block is released only after the copy, so a failed allocation leaves it intact; both
  // blocks must fit at the same time.
  void* moved = allocate(request);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(size - kHeapHeaderBytes, request));
  free_block(offset);
  return moved;
}

// Steps by the sizes in the maps, so a damaged header is reported without misleading the walk. hi
// changes only on _HEAPOK. Freeing the block that hi.ptr names can merge it away, and the next
// call then returns _HEAPCORRUPT.
int FarHeap::walk(heapinfo& hi) const {
  if (top_ == 0) return _HEAPEMPTY;
  std::size_t offset = 0;
  bool in_use = false;
  if (hi.ptr) {
    const std::size_t current = offset_of(hi.ptr);
    const std::size_t size = current == kNoBlock ? 0 : block_size(current, in_use);
    if (size == 0) return _HEAPCORRUPT;
    offset = current + size;
    if (offset >= top_) return _HEAPEND;
  }
  const std::size_t size = block_size(offset, in_use);
  if (size == 0 || !header_intact(offset, size, in_use)) return _HEAPCORRUPT;
  hi.ptr = payload(offset);
  hi.size = size;
  hi.in_use = in_use ? 1 : 0;
  return _HEAPOK;
}

int FarHeap::check() const {
  if (top_ == 0) return used_.empty() && free_.empty() ? _HEAPEMPTY : _HEAPCORRUPT;
  std::size_t offset = 0, blocks = 0;
  bool previous_free = false;
  while (offset < top_) {
    bool in_use = false;
    const std::size_t size = block_size(offset, in_use);
    if (size == 0 || !header_intact(offset, size, in_use)) return _HEAPCORRUPT;
    if (!in_use && previous_free) return _HEAPCORRUPT;
    previous_free = !in_use;
    offset += size;
    ++blocks;
  }
  // The count reveals map entries that the walk did not reach, and a free last block breaks the
  // rule that such room returns to the arena.
  if (offset != top_ || previous_free || blocks != used_.size() + free_.size()) return _HEAPCORRUPT;
  return _HEAPOK;
}

}  // namespace pc
