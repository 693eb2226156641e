/*
 * Turns samples into little-endian bytes gathered in a pending buffer, which goes to the file when
 * it is full or when a second of samples has come in since the last header. A flush appends the
 * buffer before it rewrites the header, since the header's sizes are taken from the file's size.
 * Closing does a last flush and shuts out later samples.
 */
#include "pc/sound/wav_recorder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pc {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// A RIFF file's sizes are 32-bit: the data stops growing short of 4 GiB.
constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFull - kHeaderBytes) / 2;
// Samples go to the file in pieces of this many bytes, and at least with
// every second of them.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Rounds a byte count down to whole 16-bit samples: 7 becomes 6.
std::size_t whole_samples(const unsigned char*, std::size_t n) {
  return n & ~std::size_t(1);
}

void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

std::array<unsigned char, kHeaderBytes> header(std::uint32_t data_bytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  auto tag = [&](std::size_t at, const char* s) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(s[i]);
  };
  tag(0, "RIFF");
  // The RIFF size leaves out the file's first 8 bytes: a second of sound is 99432 data bytes, so
  // 99468 here.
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
  return h;
}

}  // namespace

WavRecorder::WavRecorder(const std::string& path) : file_("--record", path, header(0)) {
  if (!file_.open_error().empty()) throw std::runtime_error("--record " + file_.open_error());
  pending_.reserve(kPieceBytes);
}

WavRecorder::~WavRecorder() {
  close();
}

void WavRecorder::flush() {
  if (closed_) return;
  write_pending();
  // The header tells what the file holds, also when an append failed.
  file_.overwrite(0, header(static_cast<std::uint32_t>(file_.size() - kHeaderBytes)).data(),
                  kHeaderBytes);
  samples_at_header_ = samples_;
}

void WavRecorder::write_pending() {
  const bool written =
      pending_.empty() || file_.append(pending_.data(), pending_.size(), whole_samples);
  // Emptied before the flush below, which calls back into this method: it then finds nothing
  // pending, and the recursion ends.
  pending_.clear();
  if (!written) flush();
}

bool WavRecorder::close() {
  if (closed_) return file_.ok();
  // Must come before closed_ is set, which makes flush return at once.
  flush();
  closed_ = true;
  return file_.close();
}

void WavRecorder::consume(std::int64_t, const std::int16_t* samples, std::size_t count) {
  if (closed_ || !file_.ok()) return;
  // samples_ never passes kMaxSamples, so the subtraction cannot wrap; samples beyond it are
  // dropped.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxSamples - samples_));
  while (count > 0) {
    // Each pass starts with the buffer below kPieceBytes, because a full one is written out at the
    // end of the pass, so n is at least 1.
    const std::size_t n = std::min(count, (kPieceBytes - pending_.size()) / 2);
    const std::size_t at = pending_.size();
    pending_.resize(at + 2 * n);
    for (std::size_t i = 0; i < n; ++i)
      put16(&pending_[at + 2 * i], static_cast<std::uint16_t>(samples[i]));
    samples_ += n;
    samples += n;
    count -= n;
    if (samples_ - samples_at_header_ >= kLineOutRate)
      flush();
    else if (pending_.size() >= kPieceBytes)
      write_pending();
  }
}

}  // namespace pc
