#include "pc/digitizer/wav_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pc {

namespace {

constexpr std::uint16_t kFormatPcm = 1, kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kMaxRateHz = 1'000'000;

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
bool is_id(const std::uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

struct Format {
  std::uint16_t tag = 0, channels = 0, block_align = 0, bits = 0;
  std::uint32_t rate = 0;
};

std::string check_format(std::span<const std::uint8_t> body, Format& f) {
  if (body.size() < 16) return "the format chunk is too short";
  const std::uint8_t* p = body.data();
  f.tag = u16(p);
  f.channels = u16(p + 2);
  f.rate = u32(p + 4);
  f.block_align = u16(p + 12);
  f.bits = u16(p + 14);
  if (f.tag == kFormatExtensible) {
    // The sub-format GUID begins with the real format tag.
    if (body.size() < 40) return "the extensible format chunk is too short";
    f.tag = u16(p + 24);
  }
  if (f.tag != kFormatPcm) return "not PCM (format " + std::to_string(f.tag) + ")";
  if (f.channels != 1 && f.channels != 2)
    return std::to_string(f.channels) + " channels (mono or stereo only)";
  if (f.bits != 8 && f.bits != 16) return std::to_string(f.bits) + "-bit samples (8 or 16 only)";
  if (f.rate == 0 || f.rate > kMaxRateHz) return "sample rate " + std::to_string(f.rate) + " Hz";
  if (f.block_align != f.channels * f.bits / 8) return "inconsistent block alignment";
  return {};
}

std::int16_t pcm_at(const std::uint8_t* p, int bits) {
  if (bits == 8) return static_cast<std::int16_t>((p[0] - 128) * 256);
  return static_cast<std::int16_t>(u16(p));
}

}  // namespace

std::string parse_wav(std::span<const std::uint8_t> bytes, WavSound& out) {
  if (bytes.size() < 12 || !is_id(bytes.data(), "RIFF") || !is_id(bytes.data() + 8, "WAVE"))
    return "not a RIFF WAVE file";
  Format format;
  bool have_format = false;
  std::span<const std::uint8_t> data;
  bool have_data = false;
  std::size_t at = 12;
  while (bytes.size() - at >= 8) {
    const std::uint8_t* header = bytes.data() + at;
    const std::uint64_t declared = u32(header + 4);
    at += 8;
    // A chunk cut short by the file's end keeps what is there.
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(declared, bytes.size() - at));
    const std::span<const std::uint8_t> body = bytes.subspan(at, size);
    if (is_id(header, "fmt ") && !have_format) {
      if (std::string error = check_format(body, format); !error.empty()) return error;
      have_format = true;
    } else if (is_id(header, "data") && !have_data) {
      data = body;
      have_data = true;
    }
    const std::uint64_t padded = declared + (declared & 1);
    if (padded >= bytes.size() - at) break;
    at += static_cast<std::size_t>(padded);
  }
  if (!have_format) return "no format chunk";
  if (!have_data) return "no data chunk";

  out.rate_hz = static_cast<int>(format.rate);
  const std::size_t frames = data.size() / format.block_align;
  out.samples.resize(frames);
  const int bytes_per_sample = format.bits / 8;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = data.data() + i * format.block_align;
    int sum = pcm_at(frame, format.bits);
    if (format.channels == 2) sum = (sum + pcm_at(frame + bytes_per_sample, format.bits)) / 2;
    out.samples[i] = static_cast<std::int16_t>(sum);
  }
  return {};
}

std::string load_wav(const std::string& path, WavSound& out) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::strerror(errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + n > kMaxWavBytes) return "larger than 1 GiB";
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  if (std::ferror(file.get())) return "cannot read the file";
  return parse_wav(bytes, out);
}

}  // namespace pc
