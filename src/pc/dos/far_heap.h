// The far heap over one arena: blocks of 16-byte units, each with a 16-byte
// header, laid end to end from the arena's start up to the heap's top; free
// blocks are taken first fit in address order and merged with free
// neighbours, and a free block at the top gives its room back to the arena.
//
// The allocator's own bookkeeping is kept apart from the arena, so a program
// that writes over a header cannot lead it astray; the headers hold the
// block's size and use with a check word, which `check` compares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "pc/dos/alloc.h"

namespace pc {

class FarHeap {
 public:
  explicit FarHeap(std::size_t arena_bytes);
  FarHeap(const FarHeap&) = delete;
  FarHeap& operator=(const FarHeap&) = delete;
  ~FarHeap();

  void* allocate(std::size_t request);
  void* allocate_zeroed(std::size_t count, std::size_t request);
  // `block` must be allocated (see `allocated`).
  void* reallocate(void* block, std::size_t request);
  void release(void* block);
  // Whether `block` is a block in use that this heap gave.
  bool allocated(const void* block) const;
  bool in_arena(const void* p) const;

  std::size_t core_left() const { return bytes_ - top_; }
  int walk(heapinfo& hi) const;
  int check() const;

  struct Arena {
    std::byte* base = nullptr;
    std::size_t bytes = 0;
  };
  Arena arena() const { return {base_, bytes_}; }

 private:
  struct Header {
    std::uint64_t size = 0;
    std::uint32_t in_use = 0;
    std::uint32_t check = 0;
  };
  static_assert(sizeof(Header) == kHeapHeaderBytes);

  std::uint32_t check_word(std::size_t offset, const Header& h) const;
  void write_header(std::size_t offset, std::size_t size, bool in_use);
  Header read_header(std::size_t offset) const;
  bool header_intact(std::size_t offset, std::size_t size, bool in_use) const;
  std::size_t offset_of(const void* block) const;
  void* payload(std::size_t offset) const { return base_ + offset + kHeapHeaderBytes; }
  // Marks [offset, offset + size) a used block (its contents addressable).
  void make_used(std::size_t offset, std::size_t size);
  // Returns the used block at `offset` to the free blocks or the arena.
  void free_block(std::size_t offset);
  // The block at `offset` and its size, used or free; size 0 when none.
  std::size_t block_size(std::size_t offset, bool& in_use) const;

  std::unique_ptr<std::max_align_t[]> storage_;
  std::byte* base_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t top_ = 0;
  std::map<std::size_t, std::size_t> free_;            // offset -> size
  std::unordered_map<std::size_t, std::size_t> used_;  // offset -> size
};

}  // namespace pc
