// The run-time library's far heap: allocation, the free memory beyond the
// heap's top, and the walk and check of its blocks.
#pragma once

#include <cstddef>
#include <limits>

namespace pc {

// heapwalk and heapcheck results.
enum HeapStatus {
  _HEAPCORRUPT = -1,
  _HEAPEMPTY = 1,
  _HEAPOK = 2,
  _FREEENTRY = 3,
  _USEDENTRY = 4,
  _HEAPEND = 5,
};

// One block as heapwalk reports it. `size` counts the whole block, its header
// included: a free block of `size` bytes takes any request r with
// heap_block_bytes(r) <= size. Start a walk with `ptr` null.
struct heapinfo {
  void* ptr = nullptr;
  unsigned long size = 0;
  int in_use = 0;
};

inline constexpr std::size_t kHeapHeaderBytes = 16, kHeapAlignment = 16;

// The heap bytes one allocation of `request` bytes takes: its header and the
// rounding to whole 16-byte units (0 for a request of 0, which gives null).
constexpr std::size_t heap_block_bytes(std::size_t request) {
  if (request == 0) return 0;
  if (request > std::numeric_limits<std::size_t>::max() - kHeapHeaderBytes - kHeapAlignment)
    return std::numeric_limits<std::size_t>::max();
  return (kHeapHeaderBytes + request + kHeapAlignment - 1) & ~(kHeapAlignment - 1);
}

// Null when the request does not fit. Freeing null does nothing; freeing (or
// reallocating) a pointer that is not a block in use ends the program
// abnormally with a message, since the heap can no longer be trusted then.
void* farmalloc(unsigned long bytes);
void* farcalloc(unsigned long count, unsigned long bytes);
// Keeps the block where it is when it can; null (and the old block intact)
// when the request does not fit; a request of 0 frees the block.
void* farrealloc(void* block, unsigned long bytes);
void farfree(void* block);

// The free memory beyond the heap's top (the arena above the highest block).
unsigned long coreleft();
// _HEAPOK with the block after `hi->ptr` (the first one when null),
// _HEAPEND after the last, _HEAPEMPTY when there are no blocks, _HEAPCORRUPT
// when `hi->ptr` is not a block or a header was overwritten.
int heapwalk(heapinfo* hi);
// _HEAPOK, _HEAPEMPTY, or _HEAPCORRUPT when a block header was overwritten.
int heapcheck();

}  // namespace pc
