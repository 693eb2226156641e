#include "thread_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t allocations = 0;

}  // namespace

namespace testing_support {

std::uint64_t allocations_on_this_thread() {
  return allocations;
}

}  // namespace testing_support

// The whole program's allocations go through these, which count and then
// allocate as the library's own do; the library's array and nothrow forms
// call them. Over-aligned allocations go past them, uncounted.
void* operator new(std::size_t size) {
  ++allocations;
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
