// The FM chip's sound: Nuked OPL3 in OPL2 mode at the chip's own rate, one
// sample per call, writes applied between samples. Keeps the OPL2 rule the
// OPL3 synthesis lacks: with waveform select off (register 01h bit 5 clear)
// every operator plays a sine whatever its E0h register holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" {
struct _opl3_chip;
}

namespace pc {

class FmSynth {
 public:
  static constexpr std::uint8_t kTestRegister = 0x01, kWaveSelectEnable = 0x20;
  static constexpr std::uint8_t kFirstWaveRegister = 0xE0, kLastWaveRegister = 0xF5;

  FmSynth();
  FmSynth(const FmSynth&) = delete;
  FmSynth& operator=(const FmSynth&) = delete;
  ~FmSynth();

  void write(std::uint8_t index, std::uint8_t value);
  // Renders `count` samples of the left channel (the OPL2's only one).
  void render(std::int16_t* out, std::size_t count);
  // Every operator keyed off and fully released: the output is zero.
  bool silent() const;

 private:
  void write_waveforms(bool enabled);

  std::unique_ptr<_opl3_chip> chip_;
  bool wave_select_ = false;
  // E0h-F5h as written; the synthesis hears them only while enabled.
  std::array<std::uint8_t, kLastWaveRegister - kFirstWaveRegister + 1> waves_{};
};

}  // namespace pc
