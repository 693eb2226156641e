// --record FILE.wav: the line out as heard, mono 16-bit at the chip's rate,
// in device time. The header's sizes are fixed up when the recorder closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/sound/sample_sink.h"

namespace pc {

class WavRecorder final : public SampleSink {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit WavRecorder(const std::string& path);
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;
  ~WavRecorder() override;

  void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) override;
  std::uint64_t samples() const { return samples_; }

 private:
  void write_header();

  std::FILE* file_ = nullptr;
  std::uint64_t samples_ = 0;
};

}  // namespace pc
