// --record FILE.wav: the line out as heard, mono 16-bit at the chip's rate,
// in device time. The file stands under its name from the start with its
// header brought up to date with every second of samples, at the end, and
// at an exit() from inside a library: whatever ends the run, the file plays
// what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/growing_file.h"
#include "pc/machine/signals.h"
#include "pc/sound/sample_sink.h"

namespace pc {

class WavRecorder final : public SampleSink {
 public:
  // Throws std::runtime_error ("--record FILE: why") when the file cannot
  // be made.
  explicit WavRecorder(const std::string& path);
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;
  ~WavRecorder() override;

  void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) override;
  // Samples in the file, and on their way to it.
  std::uint64_t samples() const { return samples_; }
  // Writes what is left and the header, and closes the file; samples after
  // it are dropped. False when a write failed (told on standard error as it
  // happened; the file ends whole where it failed).
  bool close();

 private:
  // The pending samples into the file, then the header.
  void flush();
  // The pending samples into the file; on a failure, the header too.
  void write_pending();

  base::GrowingFile file_;
  std::vector<unsigned char> pending_;
  std::uint64_t samples_ = 0;
  std::uint64_t samples_at_header_ = 0;
  bool closed_ = false;
  ExitHook at_exit_{[this] { flush(); }};
};

}  // namespace pc
