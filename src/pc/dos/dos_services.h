// The parts of DOS the timer service stands on: the interrupt vectors, the
// timer tick through 1Ch, the InDOS byte, break checking and Ctrl-C, which
// (from SIGINT or the window) reaches vector 23h at the next service point.
#pragma once

#include <cstdint>

#include "pc/bus/interrupt_vectors.h"
#include "pc/bus/timer_tick.h"
#include "pc/machine/service.h"

namespace pc {

class DosServices final : public ServiceClient {
 public:
  using BreakHandler = int (*)();

  DosServices();
  DosServices(const DosServices&) = delete;
  DosServices& operator=(const DosServices&) = delete;

  InterruptVectors& vectors() { return vectors_; }
  TimerTick& tick() { return tick_; }

  // DOS function 34h: the InDOS byte, non-zero while DOS is inside a call.
  std::int8_t* indos() { return &indos_; }

  // DOS function 33h: extended break checking.
  void set_break_checking(bool on) { break_checking_ = on; }
  bool break_checking() const { return break_checking_; }

  // The run-time library's ctrlbrk: `handler` runs on Ctrl-C through vector
  // 23h; non-zero goes on with the program, zero ends it.
  void set_break_handler(BreakHandler handler);
  BreakHandler break_handler() const { return break_handler_; }

  void on_event(const base::Event& e) override;
  void serve(Nanos now) override;
  Nanos next_event(Nanos now) const override { return tick_.next_event(now); }

 private:
  // What vector 23h starts with: DOS ends the program.
  static void dos_ctrl_c();
  // What ctrlbrk puts there: asks the program's handler.
  static void library_ctrl_c();

  InterruptVectors vectors_;
  TimerTick tick_{vectors_};
  std::int8_t indos_ = 0;
  bool break_checking_ = false;
  BreakHandler break_handler_ = nullptr;
  bool break_pending_ = false;
};

}  // namespace pc
