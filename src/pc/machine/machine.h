// The PC the program runs on: clock, port bus and devices, memory, screen and
// the host behind them, with the service point that ties them together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/host.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/mouse_driver.h"
#include "pc/bus/dma_controller.h"
#include "pc/bus/physical_memory.h"
#include "pc/bus/pic.h"
#include "pc/bus/port_bus.h"
#include "pc/bus/vga_status.h"
#include "pc/digitizer/detector.h"
#include "pc/digitizer/digitizer_input.h"
#include "pc/digitizer/sound_blaster_dsp.h"
#include "pc/display/console.h"
#include "pc/display/graphics_device.h"
#include "pc/display/screen.h"
#include "pc/dos/dos_services.h"
#include "pc/dos/far_heap.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine_config.h"
#include "pc/machine/service.h"
#include "pc/printer/printers.h"
#include "pc/sound/audio.h"
#include "pc/sound/speaker_beep.h"

namespace base {
class Script;
}

namespace pc {

class SignalWatch;

// Thrown by `Machine::exit` and caught by whoever started the program.
struct ProgramExit {
  int status = 0;
};

// A configuration the machine cannot be built with (bad --dut chain, ...).
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Machine {
 public:
  // Headless when `host` is null.
  explicit Machine(MachineConfig config = {}, std::unique_ptr<host::Host> host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  const MachineConfig& config() const { return config_; }
  Clock& clock() { return *clock_; }
  PortBus& bus() { return bus_; }
  Screen& screen() { return screen_; }
  host::Host& host() { return *host_; }
  InterruptController& pic() { return pic_; }
  VgaStatus& vga() { return vga_; }
  Console& console() { return console_; }
  BiosKeyboard& keyboard() { return keyboard_; }
  MouseDriver& mouse() { return mouse_; }
  FarHeap& heap() { return heap_; }
  Audio& audio() { return audio_; }
  DosServices& dos() { return dos_; }
  Graphics& graphics() { return graphics_; }
  PhysicalMemory& memory() { return memory_; }
  DmaController& dma() { return dma_; }
  SoundBlasterDsp& dsp() { return dsp_; }
  AdcInput& adc() { return *digitizer_.adc; }
  // The loopback input, to be fed by the line out; null with another input.
  LoopbackInput* loopback() { return digitizer_.loopback; }
  // The full-resolution detector beside the digitizer.
  Detector& detector() { return *detector_; }
  Printers& printers() { return printers_; }

  // Closes the --record and --trace-ports files whole (what is written
  // after is dropped). False when a write of theirs, or of a screenshot,
  // failed during the run: each was told on standard error as it happened.
  bool close_files();

  // Installs the input script (replacing any), its time counted from now;
  // events run as device time reaches them, and its end asks the program to
  // close.
  void set_script(std::unique_ptr<base::Script> script);

  // Service point: host input into the devices, scheduled device work, the
  // screen presented when it changed. Cheap when called often.
  void service();
  // A poll for input that found something or not. A poll that found nothing,
  // with nothing but polls since the previous one and no host input since,
  // idles until the next scheduled event (a virtual clock jumps there); with
  // a key waiting in the buffer, only after a few such polls.
  void poll(bool found);
  // A wait that found nothing and that nothing but a scheduled event or host
  // input can end: a real host sleeps until one of them, a virtual clock
  // jumps to the event.
  void idle_wait();
  // Lets `ms` milliseconds pass, serving on the way.
  void delay(unsigned ms);
  // Lets device time reach `t`, serving on the way.
  void wait_until(Nanos t);
  // The host kept the program waiting `spent` of real time (a printer that
  // takes no data): a virtual clock lets as much device time pass; either
  // way the machine serves, so that signals and script events are taken.
  void host_wait(Nanos spent);
  // Evidence against idling besides port accesses and drawing (file I/O...).
  void note_work() { ++work_; }

  void attach(ServiceClient& client);
  void detach(const ServiceClient& client);
  Nanos next_event();

  // What closing the window (or SIGTERM, or the script's end) does; by
  // default the program simply exits with status 0.
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

  // The mouse driver's pointer, drawn by the host over the presented screen.
  void set_pointer(bool visible, int x, int y);

  // Program end: runs the exit list (latest first), then throws ProgramExit.
  [[noreturn]] void exit(int status);
  // Abnormal end: no exit list.
  [[noreturn]] void abort();
  // Returns 0, or non-zero when the list (32 entries) is full.
  int atexit(void (*fn)());

 private:
  std::uint64_t work_evidence() const { return bus_.accesses() + screen_.generation() + work_; }
  void pump();
  void dispatch(const base::Event& e);
  bool present_pending() const;
  void present_if_due(Nanos now);
  Nanos script_due() const;
  // Each read of the retrace register (3DAh): a service point, and in a
  // real-time wait loop a sleep up to the next edge.
  void retrace_read();

  MachineConfig config_;
  std::unique_ptr<host::Host> host_;
  std::unique_ptr<Clock> clock_;
  PortBus bus_;
  Screen screen_;
  Console console_{screen_};
  Graphics graphics_{screen_};
  std::vector<ServiceClient*> clients_;
  InterruptController pic_;
  VgaStatus vga_;
  Audio audio_;
  DosServices dos_;
  std::unique_ptr<base::Script> script_;
  Nanos script_start_ = 0;
  std::unique_ptr<SignalWatch> signals_;

  std::vector<base::Event> events_;
  std::function<void()> close_handler_;
  bool closing_ = false;
  bool in_service_ = false;
  Nanos next_pump_ = 0;
  Nanos last_present_ = -kSecond;
  std::uint64_t presented_generation_ = 0;
  bool pointer_visible_ = false, presented_pointer_visible_ = false;
  int pointer_x_ = 0, pointer_y_ = 0, presented_pointer_x_ = -1, presented_pointer_y_ = -1;
  ComposedFrame frame_;
  std::uint64_t work_ = 0;
  std::uint64_t work_at_empty_poll_ = ~0ull;
  bool input_since_poll_ = false;
  int polls_past_waiting_key_ = 0;
  std::uint64_t evidence_at_retrace_read_ = ~0ull;
  std::vector<void (*)()> exit_list_;
  bool exiting_ = false;
  bool write_failed_ = false;

  BiosKeyboard keyboard_;
  MouseDriver mouse_{config_.mouse,
                     [this](bool visible, int x, int y) { set_pointer(visible, x, y); },
                     [this](int x, int y) { host_->warp_pointer(x, y); }};
  FarHeap heap_{config_.heap_bytes};
  PhysicalMemory memory_;
  // The far heap's arena starts at this physical address, on a 64 KiB page.
  static constexpr std::uint32_t kArenaPhysicalBase = 0x10000;
  PhysicalMemory::Registration arena_in_memory_;
  DmaController dma_;
  DigitizerInput digitizer_;
  SoundBlasterDsp dsp_;
  std::unique_ptr<Detector> detector_;
  // The detector hears the line out, the stimulus of its gain and phase,
  // where the input answers it: the loopback and the host's loop.
  bool watched_line_out() const { return digitizer_.loopback || digitizer_.host; }
  Printers printers_;
  SpeakerBeep overflow_beep_{audio_.line_out(), *clock_};
};

// The machine the classic free functions of this layer act on.
Machine& current();
bool has_current();

// Makes a machine current for its lifetime (one at a time).
class CurrentMachine {
 public:
  explicit CurrentMachine(Machine& m);
  CurrentMachine(const CurrentMachine&) = delete;
  CurrentMachine& operator=(const CurrentMachine&) = delete;
  ~CurrentMachine();

 private:
  Machine* previous_;
};

}  // namespace pc
