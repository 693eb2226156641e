/*
 * Shares the timer tick among at most two functions and takes over Ctrl-Break. install_timer hooks
 * the vector when needed and lists the function, __tick__ runs the previous handler and then the
 * list, and __clean_timer unhooks. A non-null __otimer marks the vector as hooked.
 */
#include "input/tick.h"

#include "pc/dos/dos.h"
#include "pc/dos/ports.h"
#include "pc/dos/process.h"

namespace input {

void (*__otimer)() = nullptr;
std::int8_t* dosbusy_fl = nullptr;
tick_function __timers[2] = {nullptr, nullptr};
int __ntimers = 0;
int in_fl = 0;
tick_function __c_brks[2] = {nullptr, nullptr};
int __nc_brks = 0;

void reset_tick() {
  __otimer = nullptr;
  dosbusy_fl = nullptr;
  __timers[0] = __timers[1] = nullptr;
  __ntimers = 0;
  in_fl = 0;
  __c_brks[0] = __c_brks[1] = nullptr;
  __nc_brks = 0;
}

namespace {

constexpr int kSlots = 2;
constexpr int kTimerVector = 0x1C;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

// Steps 2 to 4 of adding: already there, full, or appended.
int add_to(tick_function* list, int& count, tick_function func) {
  for (int i = 0; i < count; ++i)
    if (list[i] == func) return 0;
  // Checked after the search, so with A and B listed, adding B again gives 0 and adding C gives 1.
  if (count == kSlots) return 1;
  list[count] = func;
  ++count;
  return 0;
}

// Steps 2 to 4 of removing: the later entries move down one slot.
int remove_from(tick_function* list, int& count, tick_function func) {
  if (count == 0) return 1;
  for (int k = 0; k < count; ++k) {
    if (list[k] != func) continue;
    // Removing A from A, B leaves B, null and a count of 1.
    for (int i = k; i + 1 < count; ++i) list[i] = list[i + 1];
    --count;
    list[count] = nullptr;
    return 0;
  }
  return 1;
}

}  // namespace

int install_timer(tick_function func) {
  if (!__otimer) {
    void (*previous)() = pc::getvect(kTimerVector);
    dosbusy_fl = getdosbusy();
    // Registered before anything is hooked, so a failure leaves the vector untouched.
    if (pc::atexit(__clean_timer) != 0) return 2;
    // Both this and dosbusy_fl must be set before setvect, since the first tick uses them.
    __otimer = previous;
    install_cbrk(nullptr);
    pc::setvect(kTimerVector, __tick__);
  }
  return add_to(__timers, __ntimers, func);
}

int remove_timer(tick_function func) {
  if (!func) {
    __clean_timer();
    __ntimers = 0;
    return 0;
  }
  return remove_from(__timers, __ntimers, func);
}

int install_cbrk(tick_function func) {
  if (__nc_brks == 0) {
    pc::setcbrk(1);
    pc::ctrlbrk(__cbrk);
  }
  return add_to(__c_brks, __nc_brks, func);
}

int remove_cbrk(tick_function func) {
  return remove_from(__c_brks, __nc_brks, func);
}

void __tick__() {
  // Acknowledged first, so another tick can arrive while a slow function runs; in_fl then keeps
  // the list from being entered twice.
  pc::outportb(kPicCommand, kEndOfInterrupt);
  // A tick function may have unhooked (remove_timer(null)) while a later
  // tick came in: there is no saved handler to chain to then.
  if (__otimer) __otimer();
  if (in_fl == 1) return;
  in_fl = 1;
  // A tick that finds DOS busy is not made up for later.
  if (*dosbusy_fl == 0) {
    for (int i = 0; i < __ntimers; ++i)
      if (__timers[i]) __timers[i]();
  }
  in_fl = 0;
}

void __clean_timer() {
  // Makes the call at exit harmless after remove_timer(null) has already unhooked.
  if (!__otimer) return;
  pc::setvect(kTimerVector, __otimer);
  __otimer = nullptr;
}

int __cbrk() {
  return 1;
}

std::int8_t* getdosbusy() {
  return pc::indos_flag();
}

}  // namespace input
