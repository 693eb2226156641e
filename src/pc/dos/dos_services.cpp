#include "pc/dos/dos_services.h"

#include <cstdio>
#include <variant>

#include "pc/machine/machine.h"

namespace pc {

InterruptVectors::InterruptVectors(InterruptHandler ctrl_c_default) {
  table_[kUserTimerTick] = bios_dummy;
  table_[kCtrlBreak] = ctrl_c_default;
}

void InterruptVectors::raise(int n) const {
  if (InterruptHandler h = get(n)) h();
}

DosServices::DosServices() : vectors_(dos_ctrl_c) {}

void DosServices::set_break_handler(BreakHandler handler) {
  break_handler_ = handler;
  vectors_.set(kCtrlBreak, library_ctrl_c);
}

void DosServices::on_event(const base::Event& e) {
  if (std::holds_alternative<base::BreakRequest>(e)) break_pending_ = true;
}

void DosServices::serve(Nanos now) {
  if (break_pending_) {
    // DOS sees the key at its next call, whether or not it checks at every
    // call: here every service point is one.
    break_pending_ = false;
    vectors_.raise(kCtrlBreak);
  }
  tick_.serve(now);
}

void DosServices::dos_ctrl_c() {
  std::fputs("^C\n", stdout);
  std::fflush(stdout);
  current().exit(1);
}

void DosServices::library_ctrl_c() {
  const BreakHandler h = current().dos().break_handler();
  if (h && h() != 0) return;
  dos_ctrl_c();
}

}  // namespace pc
