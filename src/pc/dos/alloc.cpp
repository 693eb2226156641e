/*
 * Gives the program the far heap calls by handing each to the heap of the current machine. The
 * heap's release and reallocate take only blocks in use, so farfree and farrealloc first pass
 * their pointer through heap_owning, which aborts the program otherwise.
 */
#include "pc/dos/alloc.h"

#include <cstdio>

#include "pc/dos/far_heap.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

// The classic library went on with a damaged heap; here the program ends.
FarHeap& heap_owning(void* block, const char* call) {
  FarHeap& heap = current().heap();
  if (!heap.allocated(block)) {
    std::fprintf(stderr, "sonovia: %s of %p, %s\n", call, block,
                 heap.in_arena(block) ? "not a block in use (freed already?)"
                                      : "not a block of the far heap");
    current().abort();
  }
  return heap;
}

}  // namespace

void* farmalloc(unsigned long bytes) {
  return current().heap().allocate(bytes);
}

void* farcalloc(unsigned long count, unsigned long bytes) {
  return current().heap().allocate_zeroed(count, bytes);
}

void* farrealloc(void* block, unsigned long bytes) {
  // Null must branch off before heap_owning, which would end the program for a pointer that is no
  // block.
  if (!block) return farmalloc(bytes);
  return heap_owning(block, "farrealloc").reallocate(block, bytes);
}

void farfree(void* block) {
  if (block) heap_owning(block, "farfree").release(block);
}

unsigned long coreleft() {
  return current().heap().core_left();
}

int heapwalk(heapinfo* hi) {
  if (!hi) return _HEAPCORRUPT;
  return current().heap().walk(*hi);
}

int heapcheck() {
  return current().heap().check();
}

}  // namespace pc
