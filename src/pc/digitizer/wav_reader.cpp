/*
 * Turns the bytes of a WAV file into mono 16-bit samples. Both entry points wrap their input in a
 * Source and hand it to parse, which first walks the chunk list to find the format and the data,
 * then converts the data in blocks. Errors travel back as text, an empty string meaning success,
 * and the caller's WavSound is assigned only once everything has been read, so a failure leaves it
 * as it was.
 */
#include "pc/digitizer/wav_reader.h"

#include <algorithm>
#include <cstring>

#include "base/readable_file.h"

namespace pc {

namespace {

constexpr std::uint16_t kFormatPcm = 1, kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kMaxRateHz = 1'000'000;

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift: promoted to a plain int, a top byte of 80h or more would
// be shifted into the sign bit.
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

// Fills f as it goes, so after an error f may hold rejected values; parse returns at once in that
// case.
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
  // With the channel and bit checks above, this leaves only 1, 2 or 4 (stereo 16-bit: 2 * 16 / 8 =
  // 4), so parse can divide by block_align without meeting zero.
  if (f.block_align != f.channels * f.bits / 8) return "inconsistent block alignment";
  return {};
}

std::int16_t pcm_at(const std::uint8_t* p, int bits) {
  // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  if (bits == 8) return static_cast<std::int16_t>((p[0] - 128) * 256);
  return static_cast<std::int16_t>(u16(p));
}

// The bytes of a WAV file, in memory or in a file read as it is parsed.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `into` from `at`, which the parser keeps within size(); false when
  // the bytes cannot be had.
  virtual bool read(std::uint64_t at, std::span<std::uint8_t> into) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t at, std::span<std::uint8_t> into) override {
    std::memcpy(into.data(), bytes_.data() + at, into.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public Source {
 public:
  explicit FileSource(base::ReadableFile& file) : file_(file) {}
  std::uint64_t size() const override { return file_.size(); }
  bool read(std::uint64_t at, std::span<std::uint8_t> into) override {
    return file_.read_at(at, into);
  }

 private:
  base::ReadableFile& file_;
};

// Doubles as a marker: load_wav compares the result with this text to tell a failed read from a
// malformed file.
constexpr char kUnread[] = "cannot read the file";

// The chunks' headers are read where they stand and other chunks skipped;
// the data chunk goes block by block straight into the samples, so the file
// is never in memory beside them.
std::string parse(Source& source, WavSound& out) {
  const std::uint64_t size = source.size();
  std::uint8_t riff[12];
  if (size < sizeof riff) return "not a RIFF WAVE file";
  if (!source.read(0, riff)) return kUnread;
  if (!is_id(riff, "RIFF") || !is_id(riff + 8, "WAVE")) return "not a RIFF WAVE file";
  Format format;
  bool have_format = false, have_data = false;
  std::uint64_t data_at = 0, data_size = 0;
  std::uint64_t at = sizeof riff;
  // `at` never passes `size`, so the unsigned subtraction cannot wrap; a tail too short for a
  // chunk header is ignored.
  while (size - at >= 8) {
    std::uint8_t header[8];
    if (!source.read(at, header)) return kUnread;
    const std::uint64_t declared = u32(header + 4);
    at += 8;
    // A chunk cut short by the file's end keeps what is there.
    const std::uint64_t body = std::min(declared, size - at);
    if (is_id(header, "fmt ") && !have_format) {
      // The longest format chunk read is the extensible one's 40 bytes.
      std::uint8_t fields[40];
      const std::span<std::uint8_t> got(
          fields, static_cast<std::size_t>(std::min<std::uint64_t>(body, sizeof fields)));
      if (!source.read(at, got)) return kUnread;
      if (std::string error = check_format(got, format); !error.empty()) return error;
      have_format = true;
    } else if (is_id(header, "data") && !have_data) {
      // Only the place is noted here, so the data chunk may come before the format chunk; the
      // first of each kind counts.
      data_at = at;
      data_size = body;
      have_data = true;
    }
    // Chunks are padded to even length: a declared 5 advances by 6. The 64-bit sum keeps a
    // declared FFFFFFFFh from wrapping to 0.
    const std::uint64_t padded = declared + (declared & 1);
    if (padded >= size - at) break;
    at += padded;
  }
  if (!have_format) return "no format chunk";
  if (!have_data) return "no data chunk";

  WavSound sound;
  sound.rate_hz = static_cast<int>(format.rate);
  // The division drops a partial last frame: 10 bytes of 4-byte frames give 2. No data at all
  // still succeeds, with no samples.
  const std::size_t frames = static_cast<std::size_t>(data_size / format.block_align);
  sound.samples.resize(frames);
  const int bytes_per_sample = format.bits / 8;
  // Whole frames a block: a frame is 1, 2 or 4 bytes.
  std::uint8_t block[65536];
  const std::size_t frames_a_block = sizeof block / format.block_align;
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(frames - done, frames_a_block);
    if (!source.read(data_at + std::uint64_t(done) * format.block_align,
                     std::span(block, n * format.block_align)))
      return kUnread;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* frame = block + i * format.block_align;
      int sum = pcm_at(frame, format.bits);
      // The sum is an int, so two full-scale samples fit (32767 + 32767 = 65534, halved to 32767);
      // halving rounds toward zero.
      if (format.channels == 2) sum = (sum + pcm_at(frame + bytes_per_sample, format.bits)) / 2;
      sound.samples[done + i] = static_cast<std::int16_t>(sum);
    }
    done += n;
  }
  out = std::move(sound);
  return {};
}

}  // namespace

std::string parse_wav(std::span<const std::uint8_t> bytes, WavSound& out) {
  MemorySource source(bytes);
  return parse(source, out);
}

std::string load_wav(const std::string& path, WavSound& out) {
  base::ReadableFile file(path, kMaxWavBytes);
  if (!file.ok()) return file.error();
  FileSource source(file);
  std::string error = parse(source, out);
  // A failed read is reported in the file's own words; format errors pass through unchanged.
  return error == kUnread ? file.error() : error;
}

}  // namespace pc
