// Images: a rectangle of the screen saved as a header of two 16-bit extents
// and rows of packed pixels, two a byte, the left one in the high nibble.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/display/graphics_device.h"

namespace pc {

namespace {

constexpr unsigned kHeaderBytes = 4;

unsigned row_bytes(int width) {
  return static_cast<unsigned>(width + 1) / 2;
}

// Rows of pixels between the screen and an image: `count` pixels of each of
// `rows` rows, the rows `src_stride` and `dst_stride` bytes apart. Unpacking
// starts at pixel `first` of each packed row.
struct Rows {
  const std::uint8_t* src = nullptr;
  std::size_t src_stride = 0;
  int first = 0, count = 0;
  std::uint8_t* dst = nullptr;
  std::size_t dst_stride = 0;
  int rows = 0;
};

// Starts a row: an odd first pixel is the low nibble of its byte.
void unpack_start(const std::uint8_t*& src, int first, int& count, std::uint8_t*& dst) {
  src += first / 2;
  if ((first & 1) && count > 0) {
    *dst++ = *src++ & 0x0F;
    --count;
  }
}

// Finishes a row from pixel `i` (even) on.
void unpack_rest(const std::uint8_t* src, int i, int count, std::uint8_t* dst) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(0x0F);
  // 32 pixels from 16 bytes: high nibbles and low nibbles interleaved.
  for (; i + 32 <= count; i += 32) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i / 2));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low);
    const __m128i lo = _mm_and_si128(v, low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), _mm_unpackhi_epi8(hi, lo));
  }
#endif
  for (; i + 1 < count; i += 2) {
    dst[i] = src[i / 2] >> 4;
    dst[i + 1] = src[i / 2] & 0x0F;
  }
  if (i < count) dst[i] = src[i / 2] >> 4;
}

void unpack_rows_baseline(const Rows& r) {
  for (int y = 0; y < r.rows; ++y) {
    const std::uint8_t* src = r.src + y * r.src_stride;
    std::uint8_t* dst = r.dst + y * r.dst_stride;
    int count = r.count;
    unpack_start(src, r.first, count, dst);
    unpack_rest(src, 0, count, dst);
  }
}

// Packs `count` pixels (count even, or the last nibble left 0).
void pack_row(const std::uint8_t* src, int count, std::uint8_t* dst) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x000F);
  for (; i + 32 <= count; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    // Each 16-bit lane holds a left pixel (low byte) and a right one.
    const __m128i pa = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, low), 4),
                                    _mm_and_si128(_mm_srli_epi16(a, 8), low));
    const __m128i pb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, low), 4),
                                    _mm_and_si128(_mm_srli_epi16(b, 8), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i / 2), _mm_packus_epi16(pa, pb));
  }
#endif
  for (; i + 1 < count; i += 2)
    dst[i / 2] = static_cast<std::uint8_t>((src[i] & 0x0F) << 4 | (src[i + 1] & 0x0F));
  if (i < count) dst[i / 2] = static_cast<std::uint8_t>((src[i] & 0x0F) << 4);
}

void pack_rows_baseline(const Rows& r) {
  for (int y = 0; y < r.rows; ++y)
    pack_row(r.src + y * r.src_stride, r.count, r.dst + y * r.dst_stride);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SONOVIA_IMAGES_AVX2 1
#include <immintrin.h>

// 64 pixels at a time where the processor has AVX2: most of the work of
// saving and putting back a screen. A row ends in a block overlapping the one
// before (a short row goes through a zero-padded block), not in the SSE loops
// above, and each function clears the registers' upper halves before it
// returns (the compiler does not for a target attribute): SSE code run with
// them dirty costs several times its own work.

__attribute__((target("avx2"))) inline void unpack64(const std::uint8_t* src, std::uint8_t* dst) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  // 64-bit lanes 1 and 2 swapped, so that unpacking within the 128-bit halves
  // leaves the pixels in order.
  const __m256i v =
      _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), 0xD8);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), low);
  const __m256i lo = _mm256_and_si256(v, low);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_unpacklo_epi8(hi, lo));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_unpackhi_epi8(hi, lo));
}

__attribute__((target("avx2"))) void unpack_rows_avx2(const Rows& r) {
  for (int y = 0; y < r.rows; ++y) {
    const std::uint8_t* src = r.src + y * r.src_stride;
    std::uint8_t* dst = r.dst + y * r.dst_stride;
    int count = r.count;
    unpack_start(src, r.first, count, dst);
    if (count < 64) {
      std::array<std::uint8_t, 32> in{};
      std::array<std::uint8_t, 64> out;
      std::memcpy(in.data(), src, static_cast<std::size_t>(count + 1) / 2);
      unpack64(in.data(), out.data());
      std::memcpy(dst, out.data(), static_cast<std::size_t>(count));
      continue;
    }
    for (int i = 0; i + 64 <= count; i += 64) unpack64(src + i / 2, dst + i);
    // The last block ends at the row's last even pixel.
    const int last = (count - 64) & ~1;
    unpack64(src + last / 2, dst + last);
    if (count & 1) dst[count - 1] = src[count / 2] >> 4;
  }
  _mm256_zeroupper();
}

// 64 pixels into 32 bytes: each pair weighed 16 and 1 and added, then narrowed.
__attribute__((target("avx2"))) inline void pack64(const std::uint8_t* src, std::uint8_t* dst) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i weights = _mm256_set1_epi16(0x0110);  // the left pixel (low byte) times 16
  const __m256i a = _mm256_maddubs_epi16(
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), low), weights);
  const __m256i b = _mm256_maddubs_epi16(
      _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), low),
      weights);
  // Narrowing works within the 128-bit halves: put the 64-bit lanes in order.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
}

__attribute__((target("avx2"))) void pack_rows_avx2(const Rows& r) {
  const int count = r.count;
  for (int y = 0; y < r.rows; ++y) {
    const std::uint8_t* src = r.src + y * r.src_stride;
    std::uint8_t* dst = r.dst + y * r.dst_stride;
    if (count < 64) {
      std::array<std::uint8_t, 64> in{};
      std::array<std::uint8_t, 32> out;
      std::memcpy(in.data(), src, static_cast<std::size_t>(count));
      pack64(in.data(), out.data());
      std::memcpy(dst, out.data(), static_cast<std::size_t>(count + 1) / 2);
      continue;
    }
    for (int i = 0; i + 64 <= count; i += 64) pack64(src + i, dst + i / 2);
    const int last = (count - 64) & ~1;
    pack64(src + last, dst + last / 2);
    if (count & 1) dst[count / 2] = static_cast<std::uint8_t>((src[count - 1] & 0x0F) << 4);
  }
  _mm256_zeroupper();
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

void unpack_rows(const Rows& r) {
#if defined(SONOVIA_IMAGES_AVX2)
  if (has_avx2()) {
    unpack_rows_avx2(r);
    return;
  }
#endif
  unpack_rows_baseline(r);
}

void pack_rows(const Rows& r) {
#if defined(SONOVIA_IMAGES_AVX2)
  if (has_avx2()) {
    pack_rows_avx2(r);
    return;
  }
#endif
  pack_rows_baseline(r);
}

void put_u16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

unsigned get_u16(const std::uint8_t* p) {
  return p[0] | unsigned(p[1]) << 8;
}

}  // namespace

unsigned Graphics::image_size(int left, int top, int right, int bottom) {
  const long width = std::labs(long(right) - left) + 1, height = std::labs(long(bottom) - top) + 1;
  if (width > 0x10000 || height > 0x10000) return 0;
  return kHeaderBytes + static_cast<unsigned>(height) * row_bytes(static_cast<int>(width));
}

void Graphics::get_image(int left, int top, int right, int bottom, void* image) const {
  if (image == nullptr || image_size(left, top, right, bottom) == 0) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int width = right - left + 1, height = bottom - top + 1;
  auto* out = static_cast<std::uint8_t*>(image);
  put_u16(out, width - 1);
  put_u16(out + 2, height - 1);
  out += kHeaderBytes;
  const std::size_t stride = row_bytes(width);
  const int sx0 = vp_left_ + left, sy0 = vp_top_ + top;
  // Off the screen the image holds colour 0.
  const int first_row = std::clamp(-sy0, 0, height);
  const int last_row = std::clamp(Screen::kHeight - sy0, first_row, height);
  std::memset(out, 0, first_row * stride);
  std::memset(out + last_row * stride, 0, (height - last_row) * stride);
  if (first_row == last_row) return;
  const std::uint8_t* pixels = screen_.pixels() + (sy0 + first_row) * Screen::kWidth;
  Rows rows;
  rows.src_stride = Screen::kWidth;
  rows.dst = out + first_row * stride;
  rows.dst_stride = stride;
  if (sx0 >= 0 && sx0 + width <= Screen::kWidth) {
    rows.src = pixels + sx0;
    rows.count = width;
    rows.rows = last_row - first_row;
    pack_rows(rows);
    return;
  }
  // Across the screen's sides, each row goes through a row of its own.
  std::array<std::uint8_t, Screen::kWidth + 1> row{};
  rows.src = row.data();
  rows.rows = 1;
  for (int r = first_row; r < last_row; ++r, pixels += Screen::kWidth) {
    for (int c = 0; c < width; c += Screen::kWidth) {
      rows.count = std::min(width - c, Screen::kWidth);
      for (int i = 0; i < rows.count; ++i) {
        const int sx = sx0 + c + i;
        row[i] = (sx >= 0 && sx < Screen::kWidth) ? pixels[sx] : 0;
      }
      rows.dst = out + r * stride + c / 2;
      pack_rows(rows);
    }
  }
}

void Graphics::put_image(int left, int top, const void* image, int op) {
  if (image == nullptr || op < COPY_PUT || op > NOT_PUT) {
    result_ = grError;
    return;
  }
  const auto* in = static_cast<const std::uint8_t*>(image);
  const int width = static_cast<int>(get_u16(in)) + 1,
            height = static_cast<int>(get_u16(in + 2)) + 1;
  in += kHeaderBytes;
  const unsigned stride = row_bytes(width);
  const int sx0 = vp_left_ + left, sy0 = vp_top_ + top;
  // Clipped at the screen's edges.
  const int first_col = std::max(0, -sx0), last_col = std::min(width, Screen::kWidth - sx0);
  const int first_row = std::max(0, -sy0), last_row = std::min(height, Screen::kHeight - sy0);
  if (first_col >= last_col || first_row >= last_row) return;
  const int count = last_col - first_col;
  std::uint8_t* pixels = screen_.pixels();
  Rows rows;
  rows.src = in + static_cast<std::size_t>(first_row) * stride;
  rows.src_stride = stride;
  rows.first = first_col;
  rows.count = count;
  rows.dst = pixels + (sy0 + first_row) * Screen::kWidth + sx0 + first_col;
  rows.dst_stride = Screen::kWidth;
  if (op == COPY_PUT) {
    rows.rows = last_row - first_row;
    unpack_rows(rows);
    screen_.touch();
    return;
  }
  // Other operations unpack each row aside, then combine it.
  std::array<std::uint8_t, Screen::kWidth> unpacked{};
  for (int r = first_row; r < last_row; ++r) {
    Rows one = rows;
    one.src = in + static_cast<std::size_t>(r) * stride;
    one.dst = unpacked.data();
    one.rows = 1;
    unpack_rows(one);
    const std::uint8_t* s = unpacked.data();
    std::uint8_t* dst = pixels + (sy0 + r) * Screen::kWidth + sx0 + first_col;
    switch (op) {
      case XOR_PUT:
        for (int i = 0; i < count; ++i) dst[i] ^= s[i];
        break;
      case OR_PUT:
        for (int i = 0; i < count; ++i) dst[i] |= s[i];
        break;
      case AND_PUT:
        for (int i = 0; i < count; ++i) dst[i] &= s[i];
        break;
      default:  // NOT_PUT
        for (int i = 0; i < count; ++i) dst[i] = static_cast<std::uint8_t>(~s[i] & 0x0F);
        break;
    }
  }
  screen_.touch();
}

}  // namespace pc
