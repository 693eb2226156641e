// A lock-free ring of samples between exactly one producer thread and one
// consumer thread. Capacity is a power of two; indices run free and wrap.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity_pow2)
      : buffer_(capacity_pow2), mask_(capacity_pow2 - 1) {}

  std::size_t capacity() const { return buffer_.size(); }
  std::size_t size() const {
    return static_cast<std::size_t>(head_.load(std::memory_order_acquire) -
                                    tail_.load(std::memory_order_acquire));
  }

  // Producer: stores what fits, returns how many.
  std::size_t push(const std::int16_t* samples, std::size_t count) {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, buffer_.size() - static_cast<std::size_t>(head - tail));
    for (std::size_t i = 0; i < n; ++i) buffer_[(head + i) & mask_] = samples[i];
    head_.store(head + n, std::memory_order_release);
    return n;
  }

  // Consumer: leaves out up to `count` of the oldest samples, returns how many.
  std::size_t discard(std::size_t count) {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, static_cast<std::size_t>(head - tail));
    tail_.store(tail + n, std::memory_order_release);
    return n;
  }

  // Consumer: takes up to `count`, returns how many.
  std::size_t pop(std::int16_t* samples, std::size_t count) {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, static_cast<std::size_t>(head - tail));
    for (std::size_t i = 0; i < n; ++i) samples[i] = buffer_[(tail + i) & mask_];
    tail_.store(tail + n, std::memory_order_release);
    return n;
  }

 private:
  std::vector<std::int16_t> buffer_;
  std::size_t mask_;
  std::atomic<std::uint64_t> head_{0};  // written by the producer only
  std::atomic<std::uint64_t> tail_{0};  // written by the consumer only
};

}  // namespace base
