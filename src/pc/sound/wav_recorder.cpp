#include "pc/sound/wav_recorder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pc {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// A RIFF file's sizes are 32-bit: the data stops growing short of 4 GiB.
constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFull - kHeaderBytes) / 2;

void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

WavRecorder::WavRecorder(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
  if (!file_) throw std::runtime_error("--record " + path + ": cannot create the file");
  write_header();
}

WavRecorder::~WavRecorder() {
  if (!file_) return;
  write_header();
  std::fclose(file_);
}

void WavRecorder::write_header() {
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
  std::array<unsigned char, kHeaderBytes> h{};
  auto tag = [&](std::size_t at, const char* s) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(s[i]);
  };
  tag(0, "RIFF");
  put32(&h[4], kHeaderBytes - 8 + data_bytes);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put32(&h[16], 16);
  put16(&h[20], 1);  // PCM
  put16(&h[22], 1);  // mono
  put32(&h[24], kLineOutRate);
  put32(&h[28], kLineOutRate * 2);
  put16(&h[32], 2);
  put16(&h[34], 16);
  tag(36, "data");
  put32(&h[40], data_bytes);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), file_);
  std::fseek(file_, 0, SEEK_END);
}

void WavRecorder::consume(std::int64_t, const std::int16_t* samples, std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxSamples - samples_));
  std::array<unsigned char, 2 * 512> bytes;
  while (count > 0) {
    const std::size_t n = std::min<std::size_t>(count, bytes.size() / 2);
    for (std::size_t i = 0; i < n; ++i)
      put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
    std::fwrite(bytes.data(), 2, n, file_);
    samples_ += n;
    samples += n;
    count -= n;
  }
}

}  // namespace pc
