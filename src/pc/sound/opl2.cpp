/*
 * Decodes the chip's two ports: one write picks a register, the next stores its value, acts on the
 * timers and goes to the listener. Status reads and data writes first settle the overflows already
 * due, so the flags read as if the timers had run all along.
 */
#include "pc/sound/opl2.h"

namespace pc {

namespace {

constexpr std::uint8_t kTimer1Preset = 0x02, kTimer2Preset = 0x03;

}  // namespace

void Opl2::Timer::catch_up(Nanos now) {
  if (!running || now < next_overflow) return;
  if (!masked) flag = true;
  // Every overflow up to now has happened; the flag only needs the first.
  const Nanos p = period();
  // Lands on the first overflow strictly after now and keeps the phase: due at 100 us with a
  // period of 80 us and now at 300 us, 200 / 80 + 1 = 3 periods lead to 340 us.
  next_overflow += ((now - next_overflow) / p + 1) * p;
}

void Opl2::Timer::start(Nanos now) {
  running = true;
  next_overflow = now + period();
}

Opl2::Opl2(PortBus& bus, Clock& clock, Listener& listener)
    : claim_(bus, *this, {kIndexPort, kDataPort}), clock_(clock), listener_(listener) {}

void Opl2::catch_up() {
  const Nanos now = clock_.now();
  timer1_.catch_up(now);
  timer2_.catch_up(now);
}

std::uint8_t Opl2::status() {
  catch_up();
  std::uint8_t s = kStatusId;
  if (timer1_.flag) s |= kTimer1Flag;
  if (timer2_.flag) s |= kTimer2Flag;
  if (s & (kTimer1Flag | kTimer2Flag)) s |= kIrq;
  return s;
}

std::uint8_t Opl2::read(std::uint16_t port) {
  if (port == kIndexPort) return status();
  return 0xFF;  // the data port reads nothing
}

void Opl2::write(std::uint16_t port, std::uint8_t value) {
  if (port == kIndexPort) {
    index_ = value;
    return;
  }
  // Overflows due before this write must still see the old preset and mask.
  catch_up();
  regs_[index_] = value;
  switch (index_) {
    case kTimer1Preset:
      timer1_.preset = value;
      break;
    case kTimer2Preset:
      timer2_.preset = value;
      break;
    case kTimerControl:
      write_timer_control(value);
      break;
    default:
      break;
  }
  listener_.register_written(clock_.now(), index_, value);
}

void Opl2::write_timer_control(std::uint8_t value) {
  if (value & kResetFlags) {
    // The other bits of this write are ignored.
    timer1_.flag = timer2_.flag = false;
    return;
  }
  const Nanos now = clock_.now();
  timer1_.masked = value & kMaskTimer1;
  timer2_.masked = value & kMaskTimer2;
  const bool start1 = value & kStartTimer1, start2 = value & kStartTimer2;
  // A start bit written again to a running timer leaves its next overflow alone; only a stopped
  // timer begins a full period.
  if (start1 && !timer1_.running) timer1_.start(now);
  if (start2 && !timer2_.running) timer2_.start(now);
  timer1_.running = start1;
  timer2_.running = start2;
}

}  // namespace pc
