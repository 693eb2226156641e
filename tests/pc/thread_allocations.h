// Allocations made on the calling thread so far: this test program replaces
// the global operator new to count them, so a test can tell that a stretch
// of code (a sound device's callback) allocates nothing.
#pragma once

#include <cstdint>

namespace testing_support {

std::uint64_t allocations_on_this_thread();

}  // namespace testing_support
