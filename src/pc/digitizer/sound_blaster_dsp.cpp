#include "pc/digitizer/sound_blaster_dsp.h"

namespace pc {

namespace {

// The read buffer holds a few bytes; replies beyond that are lost, as a
// program that never reads them would lose them on the card.
constexpr std::size_t kReplyQueue = 16;

int parameter_count(std::uint8_t command) {
  switch (command) {
    case SoundBlasterDsp::kTimeConstant:
      return 1;
    case SoundBlasterDsp::kDmaOutput:
    case SoundBlasterDsp::kDmaInput:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

SoundBlasterDsp::SoundBlasterDsp(PortBus& bus, Clock& clock, DmaController& dma, AdcInput& adc,
                                 Waits waits)
    : claim_(bus, *this, {kResetPort, kReadDataPort, kWritePort, kReadStatusPort}),
      clock_(clock),
      dma_(dma),
      adc_(adc),
      waits_(std::move(waits)) {
  dma_.set_requester(this);
}

SoundBlasterDsp::~SoundBlasterDsp() {
  dma_.set_requester(nullptr);
}

bool SoundBlasterDsp::resetting(Nanos now) const {
  return reset_line_ || now < reset_done_at_;
}

bool SoundBlasterDsp::reply_ready(Nanos now) const {
  return !replies_.empty() && replies_.front().ready_at <= now;
}

void SoundBlasterDsp::run_to_now() {
  run_to(clock_.now());
}

void SoundBlasterDsp::run_to(Nanos now) {
  Transfer& t = transfer_;
  while (t.active && !t.paused && t.next_at <= now) {
    std::uint8_t byte = t.input ? adc_.sample(t.next_at) : 0;
    if (!dma_.transfer(byte)) {
      // The channel does not serve: the sample is lost, and nothing changes
      // until the program touches the controller (which runs us up first).
      t.next_at += ((now - t.next_at) / t.period + 1) * t.period;
      break;
    }
    if (!t.input) last_output_ = byte;
    t.next_at += t.period;
    if (--t.remaining == 0) {
      t.active = false;
      irq_pending_ = true;
    }
  }
}

std::uint8_t SoundBlasterDsp::read(std::uint16_t port) {
  // A status read is a service point, except while a reply is on its way:
  // a direct input's 40 us of polling would otherwise serve the machine at
  // every read, which costs more than the conversion it waits for.
  const bool converting = !replies_.empty() && !reply_ready(clock_.now());
  if ((port == kReadStatusPort || port == kWritePort) && !converting && waits_.waiting)
    waits_.waiting();
  const Nanos now = clock_.now();
  run_to(now);
  switch (port) {
    case kReadDataPort:
      if (reply_ready(now)) {
        data_latch_ = replies_.front().value;
        replies_.pop_front();
      }
      return data_latch_;
    case kWritePort:
      return resetting(now) ? 0xFF : 0x7F;
    case kReadStatusPort: {
      irq_pending_ = false;  // reading this port acknowledges the 8-bit interrupt
      if (reply_ready(now)) {
        empty_reads_ = 0;
        return 0xFF;
      }
      if (replies_.empty() && !resetting(now) && ++empty_reads_ > kReadsBeforeIdle && waits_.idle) {
        waits_.idle();
      }
      return 0x7F;
    }
    default:
      return 0xFF;  // the reset port is write-only
  }
}

void SoundBlasterDsp::write(std::uint16_t port, std::uint8_t value) {
  const Nanos now = clock_.now();
  run_to(now);
  empty_reads_ = 0;
  if (port == kResetPort) {
    const bool high = (value & 0x01) != 0;
    if (high && !reset_line_) reset_raised_at_ = now;
    if (!high && reset_line_ && now - reset_raised_at_ >= kMinResetPulse) reset();
    reset_line_ = high;
    return;
  }
  if (port == kWritePort && !resetting(now)) command(value);
}

void SoundBlasterDsp::reset() {
  const Nanos now = clock_.now();
  transfer_ = {};
  replies_.clear();
  parameters_needed_ = 0;
  parameters_taken_ = 0;
  speaker_on_ = false;
  irq_pending_ = false;
  reset_done_at_ = now + kResetTime;
  replies_.push_back({kResetReply, reset_done_at_});
}

void SoundBlasterDsp::command(std::uint8_t byte) {
  if (parameters_needed_ > 0) {
    parameters_[parameters_taken_++] = byte;
    if (--parameters_needed_ == 0) execute();
    return;
  }
  command_ = byte;
  parameters_taken_ = 0;
  parameters_needed_ = parameter_count(byte);
  if (parameters_needed_ == 0) execute();
}

void SoundBlasterDsp::execute() {
  const Nanos now = clock_.now();
  auto reply = [&](std::uint8_t value, Nanos ready_at) {
    if (replies_.size() < kReplyQueue) replies_.push_back({value, ready_at});
  };
  switch (command_) {
    case kDirectInput:
      // Sample and hold at the command; the converted byte comes later.
      reply(adc_.sample(now), now + kDirectInputTime);
      if (conversion_watch_) conversion_watch_(now);
      break;
    case kTimeConstant:
      time_constant_ = parameters_[0];
      break;
    case kDmaOutput:
      start_transfer(false);
      break;
    case kDmaInput:
      start_transfer(true);
      break;
    case kHaltDma:
      transfer_.paused = true;
      break;
    case kContinueDma:
      if (transfer_.paused) {
        transfer_.paused = false;
        transfer_.next_at = now + transfer_.period;
      }
      break;
    case kSpeakerOn:
      speaker_on_ = true;
      break;
    case kSpeakerOff:
      speaker_on_ = false;
      break;
    case kSpeakerStatus:
      reply(speaker_on_ ? 0xFF : 0x00, now);
      break;
    case kVersion:
      reply(kVersionMajor, now);
      reply(kVersionMinor, now);
      break;
    default:
      break;  // commands of other cards' sides: ignored
  }
}

void SoundBlasterDsp::start_transfer(bool input) {
  // The rate is 1 000 000 / (256 - tc) samples a second.
  transfer_.period = (256 - time_constant_) * kMicrosecond;
  transfer_.active = true;
  transfer_.paused = false;
  transfer_.input = input;
  transfer_.remaining = (parameters_[0] | parameters_[1] << 8) + 1u;
  transfer_.next_at = clock_.now() + transfer_.period;
}

}  // namespace pc
