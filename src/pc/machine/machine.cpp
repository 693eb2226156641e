#include "pc/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "base/png.h"
#include "base/script.h"
#include "pc/bus/trace_file.h"
#include "pc/machine/signals.h"

namespace pc {

namespace {

// Host input is taken at most this often while the program keeps busy.
constexpr Nanos kPumpInterval = 1 * kMillisecond;
constexpr Nanos kPresentInterval = kSecond / 60;
// An idle program on a real host sleeps until its next event or host input,
// and at most this long; a wait for the retrace sleeps when at least
// kIdleSleep is left, up to the sleep's overrun before the edge.
constexpr Nanos kMaxIdle = 100 * kMillisecond;
constexpr Nanos kIdleSleep = 1 * kMillisecond;
// What such a sleep may overrun by on a loaded host.
constexpr Nanos kSleepOvershoot = 500 * kMicrosecond;
// A host waits for input in whole milliseconds: a wait cut short to them
// would leave a fraction of one to sleep, a second wake for every event. An
// idle wait of a millisecond or more is rounded up to whole ones instead, so
// an idle program's event may come up to one late; a wait just over whole
// ones (by the time its clock reads took) is rounded down.
constexpr Nanos kIdleUnit = 1 * kMillisecond;
constexpr Nanos kIdleSlack = 50 * kMicrosecond;

Nanos idle_wait_length(Nanos wait) {
  if (wait < kIdleUnit) return wait;
  return (wait + kIdleUnit - kIdleSlack) / kIdleUnit * kIdleUnit;
}
constexpr std::size_t kExitListSize = 32;
constexpr int kPollsPastAWaitingKey = 3;

Machine* g_current = nullptr;

std::unique_ptr<Clock> make_clock(bool real_time) {
  if (real_time) return std::make_unique<RealClock>();
  return std::make_unique<VirtualClock>();
}

}  // namespace

Machine::Machine(MachineConfig config, std::unique_ptr<host::Host> host)
    : config_(std::move(config)),
      host_(host ? std::move(host) : std::make_unique<host::HeadlessHost>()),
      clock_(make_clock(host_->real_time())),
      bus_(*clock_),
      pic_(bus_),
      vga_(bus_, *clock_, [this] { retrace_read(); }),
      audio_(config_, bus_, *clock_, config_.output == "host" ? host_->sound_output() : nullptr),
      close_handler_([this] { exit(0); }),
      dma_(bus_, memory_, [this] { service(); }),
      digitizer_(make_digitizer_input(config_, *clock_, *host_, &audio_.line_out())),
      dsp_(bus_, *clock_, dma_, *digitizer_.adc, {[this] { service(); }, [this] { idle_wait(); }}),
      printers_(config_.lpt, [this](Nanos spent) { host_wait(spent); }) {
  attach(vga_);
  attach(keyboard_);
  attach(mouse_);
  attach(audio_.line_out());
  attach(dos_);
  attach(*digitizer_.adc);
  attach(dsp_);
  attach(overflow_beep_);
  keyboard_.set_overflow_beep([this](unsigned hz, unsigned ms) { overflow_beep_.start(hz, ms); });
  const FarHeap::Arena arena = heap_.arena();
  arena_in_memory_ = memory_.map(kArenaPhysicalBase, arena.base, arena.bytes);
  // The loopback hears the line out: reading the input at a time renders the
  // chip up to it first.
  if (LoopbackInput* lb = digitizer_.loopback) {
    audio_.line_out().add_sink(*lb);
    lb->set_line_out([this](Nanos t) { audio_.line_out().render_to(t + 1); });
  }
  // The detector watches the chip and the converter's readings; through the
  // loopback it also hears the line out, the stimulus of gain and phase.
  Detector::Input watched;
  watched.levels = [this](std::int64_t first, std::span<double> out) {
    return digitizer_.adc->levels(first, out);
  };
  if (digitizer_.loopback) {
    watched.steps_per_unit = LoopbackInput::kLsbPerUnit;
    watched.phase = true;
  } else if (digitizer_.host) {
    // Through a card the phase wanders with its clock: no phase.
    watched.steps_per_unit = digitizer_.host->steps_per_unit();
  }
  detector_ = std::make_unique<Detector>(std::move(watched));
  if (watched_line_out()) audio_.line_out().add_sink(*detector_);
  attach(*detector_);
  audio_.line_out().set_register_watch(
      [this](std::int64_t at, std::uint8_t index, std::uint8_t value) {
        detector_->register_written(at, index, value);
      });
  dsp_.set_conversion_watch([this](Nanos t) { detector_->converted(sample_index_at(t)); });
  if (config_.signals) signals_ = std::make_unique<SignalWatch>();
  if (!config_.trace_ports.empty()) {
    try {
      bus_.trace_to(std::make_unique<TraceFile>(config_.trace_ports));
    } catch (const std::runtime_error& e) {
      throw ConfigError(e.what());
    }
    attach(*bus_.trace());
  }
}

Machine::~Machine() {
  // The line out plays out its last samples as it goes; the loopback, made
  // after it, is gone by then.
  audio_.line_out().set_register_watch(nullptr);
  if (watched_line_out()) audio_.line_out().remove_sink(*detector_);
  if (LoopbackInput* lb = digitizer_.loopback) audio_.line_out().remove_sink(*lb);
  if (g_current == this) g_current = nullptr;
}

bool Machine::close_files() {
  const bool recorded = audio_.close_recording();
  const bool traced = !bus_.trace() || bus_.trace()->close();
  return recorded && traced && !write_failed_;
}

void Machine::set_script(std::unique_ptr<base::Script> script) {
  script_ = std::move(script);
  script_start_ = clock_->now();
}

Nanos Machine::script_due() const {
  const Nanos due = script_->next_due();
  return due >= kNever - script_start_ ? kNever : script_start_ + due;
}

void Machine::attach(ServiceClient& client) {
  clients_.push_back(&client);
}

void Machine::detach(const ServiceClient& client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
}

Nanos Machine::next_event() {
  const Nanos now = clock_->now();
  Nanos next = kNever;
  for (const ServiceClient* c : clients_) next = std::min(next, c->next_event(now));
  if (script_) next = std::min(next, script_due());
  return next;
}

void Machine::pump() {
  events_.clear();
  host_->pump(events_);
  if (script_) script_->take_due(clock_->now() - script_start_, events_);
  if (signals_) {
    if (signals_->take_interrupt()) events_.emplace_back(std::in_place_type<base::BreakRequest>);
    if (signals_->take_terminate()) events_.emplace_back(std::in_place_type<base::CloseRequest>);
  }
  for (const base::Event& e : events_) dispatch(e);
}

void Machine::dispatch(const base::Event& e) {
  if (std::holds_alternative<base::CloseRequest>(e)) {
    closing_ = true;
    return;
  }
  if (const auto* shot = std::get_if<base::Screenshot>(&e)) {
    ComposedFrame frame;
    screen_.compose(frame);
    const std::string error = base::write_png(shot->path, frame);
    if (!error.empty()) {
      std::fprintf(stderr, "sonovia: shot %s\n", error.c_str());
      write_failed_ = true;
    }
    return;
  }
  input_since_poll_ = true;
  for (ServiceClient* c : clients_) c->on_event(e);
}

bool Machine::present_pending() const {
  if (!host_->real_time()) return false;  // nobody looks at a headless screen
  const bool pointer_moved = pointer_visible_ != presented_pointer_visible_ ||
                             (pointer_visible_ && (pointer_x_ != presented_pointer_x_ ||
                                                   pointer_y_ != presented_pointer_y_));
  return screen_.generation() != presented_generation_ || pointer_moved;
}

void Machine::present_if_due(Nanos now) {
  if (!present_pending() || now - last_present_ < kPresentInterval) return;
  screen_.compose(frame_);
  host::Presentation p;
  p.frame = &frame_;
  p.pointer_visible = pointer_visible_;
  p.pointer_x = pointer_x_;
  p.pointer_y = pointer_y_;
  host_->present(p);
  last_present_ = now;
  presented_generation_ = screen_.generation();
  presented_pointer_visible_ = pointer_visible_;
  presented_pointer_x_ = pointer_x_;
  presented_pointer_y_ = pointer_y_;
}

void Machine::service() {
  if (in_service_) return;
  in_service_ = true;
  // A client may end the program (Ctrl-C through vector 23h).
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_service_};
  const Nanos now = clock_->now();
  if (now >= next_pump_ || (script_ && script_due() <= now)) {
    pump();
    next_pump_ = now + kPumpInterval;
  }
  for (ServiceClient* c : clients_) c->serve(now);
  present_if_due(now);
  in_service_ = false;
  if (closing_) {
    closing_ = false;
    close_handler_();
  }
}

void Machine::poll(bool found) {
  const std::uint64_t evidence = work_evidence();
  // Input that came since the last poll counts as found, whatever this poll
  // looks at: a lock key's change shows in no key or pointer read.
  found = found || input_since_poll_;
  input_since_poll_ = false;
  if (found || evidence != work_at_empty_poll_) {
    work_at_empty_poll_ = found ? ~0ull : evidence;
    polls_past_waiting_key_ = 0;
    service();
    return;
  }
  // A key waiting is input the program has yet to look for: a loop may read
  // other things first (the pointer emulation reads the lock keys twice,
  // then the key), so it gets a few more polls to come to it. A loop that
  // never takes the key idles after them.
  const bool key_waiting = keyboard_.peek().has_value() || keyboard_.scan_pending();
  if (key_waiting && polls_past_waiting_key_ < kPollsPastAWaitingKey) {
    ++polls_past_waiting_key_;
    service();
    return;
  }
  // Nothing but polls since the last empty one: the program is idle.
  polls_past_waiting_key_ = 0;
  idle_wait();
  work_at_empty_poll_ = work_evidence();
}

void Machine::idle_wait() {
  const Nanos now = clock_->now();
  const Nanos next = next_event();
  if (clock_->real_time()) {
    // A change drawn too soon after the last presentation is shown when the
    // interval is over.
    const Nanos due = present_pending() ? std::min(next, last_present_ + kPresentInterval) : next;
    host_->wait_for_input(idle_wait_length(std::clamp<Nanos>(due - now, 0, kMaxIdle)));
    next_pump_ = 0;
  } else if (next != kNever) {
    clock_->wait_until(next);
  }
  service();
}

void Machine::retrace_read() {
  service();
  if (!clock_->real_time()) return;
  // Nothing but this read since the previous one: the program waits for the
  // retrace to begin or end. Sleep through the wait, and meet the edge
  // precisely, rather than spin on the bus.
  const std::uint64_t evidence = work_evidence();
  const bool waiting = evidence == evidence_at_retrace_read_ + 1;
  evidence_at_retrace_read_ = evidence;
  if (!waiting) return;
  const Nanos now = clock_->now();
  const Nanos edge = VgaStatus::in_retrace(now)
                         ? now - now % VgaStatus::kFrame + VgaStatus::kRetrace
                         : VgaStatus::next_retrace(now);
  const Nanos next = std::min(edge, next_event());
  if (next - now > kIdleSleep + kSleepOvershoot) {
    host_->wait_for_input(next - now - kSleepOvershoot);
    next_pump_ = 0;
  } else {
    clock_->wait_until(next);
  }
}

void Machine::wait_until(Nanos t) {
  for (;;) {
    service();
    const Nanos now = clock_->now();
    if (now >= t) return;
    clock_->wait_until(std::min(t, next_event()));
  }
}

void Machine::host_wait(Nanos spent) {
  if (clock_->real_time())
    service();
  else
    wait_until(clock_->now() + spent);
}

void Machine::delay(unsigned ms) {
  wait_until(clock_->now() + Nanos(ms) * kMillisecond);
}

void Machine::set_pointer(bool visible, int x, int y) {
  pointer_visible_ = visible;
  pointer_x_ = x;
  pointer_y_ = y;
}

void Machine::exit(int status) {
  // An exit list entry that exits again ends the program with that status.
  if (!exiting_) {
    exiting_ = true;
    while (!exit_list_.empty()) {
      auto fn = exit_list_.back();
      exit_list_.pop_back();
      fn();
    }
  }
  throw ProgramExit{status};
}

void Machine::abort() {
  std::fputs("Abnormal program termination\n", stderr);
  exiting_ = true;
  exit_list_.clear();
  throw ProgramExit{3};
}

int Machine::atexit(void (*fn)()) {
  if (exit_list_.size() >= kExitListSize) return 1;
  exit_list_.push_back(fn);
  return 0;
}

Machine& current() {
  if (!g_current) {
    std::fputs("sonovia: no machine is running\n", stderr);
    std::abort();
  }
  return *g_current;
}

bool has_current() {
  return g_current != nullptr;
}

CurrentMachine::CurrentMachine(Machine& m) : previous_(g_current) {
  g_current = &m;
}

CurrentMachine::~CurrentMachine() {
  g_current = previous_;
}

}  // namespace pc
