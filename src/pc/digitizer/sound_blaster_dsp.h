// The Sound Blaster's DSP at 220h, its sampling side: reset and detection,
// direct input (command 20h), time constant, single-cycle 8-bit DMA input and
// output through channel 1, speaker switch. Its conversions read the
// digitizer input at their device time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "pc/bus/dma_controller.h"
#include "pc/bus/port_bus.h"
#include "pc/digitizer/adc_input.h"
#include "pc/machine/service.h"

namespace pc {

class SoundBlasterDsp final : public PortDevice, public ServiceClient, private DmaRequester {
 public:
  static constexpr std::uint16_t kResetPort = 0x226;
  static constexpr std::uint16_t kReadDataPort = 0x22A;
  static constexpr std::uint16_t kWritePort = 0x22C;  // read: write status
  static constexpr std::uint16_t kReadStatusPort = 0x22E;
  static constexpr std::uint8_t kStatusBit = 0x80;  // 22Ch: busy; 22Eh: byte waiting
  static constexpr std::uint8_t kResetReply = 0xAA;

  // Commands (the byte written to 22Ch).
  static constexpr std::uint8_t kDmaOutput = 0x14, kDirectInput = 0x20, kDmaInput = 0x24,
                                kTimeConstant = 0x40, kHaltDma = 0xD0, kSpeakerOn = 0xD1,
                                kSpeakerOff = 0xD3, kContinueDma = 0xD4, kSpeakerStatus = 0xD8,
                                kVersion = 0xE1;
  static constexpr std::uint8_t kVersionMajor = 2, kVersionMinor = 1;

  // The reply of a direct input is ready this long after the command: direct
  // sampling runs near 22 kHz, as on the card.
  static constexpr Nanos kDirectInputTime = 40 * kMicrosecond;
  // A reset pulse shorter than this is not seen; the AAh reply follows the
  // pulse's end after kResetTime.
  static constexpr Nanos kMinResetPulse = 3 * kMicrosecond;
  static constexpr Nanos kResetTime = 20 * kMicrosecond;
  // Reads of an empty read buffer with nothing on its way, after which the
  // reader is taken for waiting in vain and the machine may idle.
  static constexpr int kReadsBeforeIdle = 1000;

  struct Waits {
    std::function<void()> waiting;  // a status read: a service point
    std::function<void()> idle;     // a wait that nothing will end soon
  };

  SoundBlasterDsp(PortBus& bus, Clock& clock, DmaController& dma, AdcInput& adc, Waits waits);
  SoundBlasterDsp(const SoundBlasterDsp&) = delete;
  SoundBlasterDsp& operator=(const SoundBlasterDsp&) = delete;
  ~SoundBlasterDsp() override;

  std::uint8_t read(std::uint16_t port) override;
  void write(std::uint16_t port, std::uint8_t value) override;
  void serve(Nanos now) override { run_to(now); }

  // Told of each direct conversion: the device time it sampled at.
  void set_conversion_watch(std::function<void(Nanos)> watch) {
    conversion_watch_ = std::move(watch);
  }

  bool irq_pending() const { return irq_pending_; }
  bool speaker_on() const { return speaker_on_; }
  std::uint8_t time_constant() const { return time_constant_; }
  bool transfer_running() const { return transfer_.active && !transfer_.paused; }
  // The last byte a DMA output sent to the converter.
  std::uint8_t last_output() const { return last_output_; }

 private:
  struct Reply {
    std::uint8_t value = 0;
    Nanos ready_at = 0;
  };
  struct Transfer {
    bool active = false;
    bool paused = false;
    bool input = false;
    std::uint32_t remaining = 0;
    Nanos period = 0;
    Nanos next_at = 0;
  };

  void run_to_now() override;
  void run_to(Nanos now);
  void reset();
  void command(std::uint8_t byte);
  void execute();
  void start_transfer(bool input);
  bool reply_ready(Nanos now) const;
  bool resetting(Nanos now) const;

  PortClaim claim_;
  Clock& clock_;
  DmaController& dma_;
  AdcInput& adc_;
  Waits waits_;
  std::function<void(Nanos)> conversion_watch_;

  std::deque<Reply> replies_;
  std::uint8_t data_latch_ = 0xFF;  // what 22Ah reads when no byte is waiting
  bool reset_line_ = false;
  Nanos reset_raised_at_ = 0;
  Nanos reset_done_at_ = 0;  // busy until then after a reset

  std::uint8_t command_ = 0;
  int parameters_needed_ = 0;
  std::uint8_t parameters_[2] = {0, 0};
  int parameters_taken_ = 0;

  std::uint8_t time_constant_ = 0;
  bool speaker_on_ = false;
  bool irq_pending_ = false;
  std::uint8_t last_output_ = kAdcZero;
  Transfer transfer_;
  int empty_reads_ = 0;
};

}  // namespace pc
