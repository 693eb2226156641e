// Device time: what the original machine's time was. A virtual clock jumps;
// a real clock follows the wall clock and pays the program's bus time in batches.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

using Nanos = std::int64_t;
inline constexpr Nanos kMicrosecond = 1'000;
inline constexpr Nanos kMillisecond = 1'000'000;
inline constexpr Nanos kSecond = 1'000'000'000;

class Clock {
 public:
  virtual ~Clock() = default;
  // Current device time.
  virtual Nanos now() = 0;
  // Charges device time spent working (a bus cycle, a computation).
  virtual void spend(Nanos d) = 0;
  // Lets device time pass until `t` with nothing to do.
  virtual void wait_until(Nanos t) = 0;
  virtual bool real_time() const = 0;
  // The wall clock's time since start, which any thread may read; device
  // time is never behind it. A virtual clock has none and gives its time.
  virtual Nanos wall() const = 0;
};

class VirtualClock final : public Clock {
 public:
  Nanos now() override { return now_; }
  void spend(Nanos d) override { now_ += d; }
  void wait_until(Nanos t) override {
    if (t > now_) now_ = t;
  }
  bool real_time() const override { return false; }
  Nanos wall() const override { return now_; }

 private:
  Nanos now_ = 0;
};

// Device time is the wall time since start, or ahead of it by the bus time
// not yet paid; the debt is slept off once it passes `kMaxDebt`.
class RealClock final : public Clock {
 public:
  static constexpr Nanos kMaxDebt = 100 * kMicrosecond;

  RealClock();
  Nanos now() override;
  void spend(Nanos d) override;
  void wait_until(Nanos t) override;
  bool real_time() const override { return true; }
  Nanos wall() const override;

 private:
  void sleep_until_wall(Nanos t);

  std::chrono::steady_clock::time_point origin_;
  Nanos now_ = 0;
};

}  // namespace pc
