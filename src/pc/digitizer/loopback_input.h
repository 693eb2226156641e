// The default digitizer input: the line out, through the simulated device
// under test, into the converter. The line out pushes every sample here as it
// renders; a conversion first has it render up to the conversion's time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/digitizer/adc_input.h"
#include "pc/digitizer/dut_chain.h"
#include "pc/sound/sample_sink.h"

namespace pc {

class LoopbackInput final : public AdcInput, public SampleSink {
 public:
  // Converter steps per line-out unit: the start-up tone, which peaks near
  // 8170, reads about 100 above the zero level through a flat chain.
  static constexpr double kLsbPerUnit = 100.0 / 8170.0;
  // Converted samples kept for conversions that look back (DMA catching up).
  static constexpr std::size_t kHistory = 1 << 16;

  explicit LoopbackInput(DutChain chain);

  // `render_to(t)` must deliver, through `consume`, every line-out sample
  // whose time is at or before t. Without it nothing is connected: the
  // device under test hears silence.
  void set_line_out(std::function<void(Nanos)> render_to) { render_to_ = std::move(render_to); }

  void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) override;
  // Silence goes through the device under test only when a conversion or
  // the next sound needs it, so a silent, idle program costs nothing here.
  void silence(std::int64_t first, std::size_t count) override;
  std::uint8_t sample(Nanos t) override;
  bool levels(std::int64_t first, std::span<double> out) override;

 private:
  void push(double line_out);
  void push_silence_to(std::int64_t end);

  DutChain chain_;
  std::function<void(Nanos)> render_to_;
  std::vector<std::uint8_t> codes_;
  std::vector<double> levels_;  // the device's output, before the converter
  std::int64_t next_ = 0;       // index of the next line-out sample to arrive
  std::int64_t silent_to_ = 0;  // silence has arrived up to here
};

}  // namespace pc
