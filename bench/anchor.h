// Anchors: the least a job could cost, timed in the same run as the job, so
// that a benchmark reports its figure as a ratio that the machine's speed
// and its neighbours' load move far less than a time.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace anchor {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Seconds per iteration of a benchmark's loop that began at `t0`.
inline double seconds_per_iteration(const benchmark::State& state, Clock::time_point t0) {
  return seconds_since(t0) / static_cast<double>(state.iterations());
}

// Seconds one call of `job` takes, over calls filling at least `min_s`.
template <class Job>
double seconds_per_call(Job job, double min_s = 0.05) {
  job();  // warm
  long calls = 0;
  const Clock::time_point t0 = Clock::now();
  double s = 0;
  do {
    job();
    ++calls;
    s = seconds_since(t0);
  } while (s < min_s);
  return s / static_cast<double>(calls);
}

// Seconds `copies` memcpys of `bytes` take, to another buffer and back in turn.
inline double memcpy_seconds(std::size_t bytes, int copies) {
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  return seconds_per_call([&] {
    for (int i = 0; i < copies; ++i) {
      if (i % 2 == 0)
        std::memcpy(b.data(), a.data(), bytes);
      else
        std::memcpy(a.data(), b.data(), bytes);
      benchmark::ClobberMemory();
    }
  });
}

// Seconds a memset of `bytes` takes.
inline double memset_seconds(std::size_t bytes) {
  std::vector<unsigned char> a(bytes);
  unsigned char v = 0;
  return seconds_per_call([&] {
    std::memset(a.data(), ++v, bytes);
    benchmark::ClobberMemory();
  });
}

// The CPU seconds the whole process (every thread) has used: over wall time,
// the share of one core.
inline double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace anchor
