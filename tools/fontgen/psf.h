// Reading PC screen fonts (PSF 1 and 2, uncompressed) with their Unicode
// tables, for the font generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

struct PsfFont {
  std::size_t height = 0, bytes_per_row = 1, glyph_count = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // rows of each glyph
  std::map<char32_t, std::size_t> unicode;        // code point -> first glyph showing it
};

namespace detail {

inline char32_t next_utf8(const std::vector<unsigned char>& d, std::size_t& i) {
  const unsigned char c = d[i++];
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t v = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
  while (more-- > 0 && i < d.size()) v = v << 6 | (d[i++] & 0x3F);
  return v;
}

}  // namespace detail

// Returns false, with the reason in `error`, for anything but a PSF font.
inline bool load_psf(const std::string& path, PsfFont& font, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  std::size_t offset = 0, table = 0;
  bool has_table = false, utf8 = false;
  auto u32 = [&](std::size_t i) {
    return std::size_t(d[i]) | std::size_t(d[i + 1]) << 8 | std::size_t(d[i + 2]) << 16 |
           std::size_t(d[i + 3]) << 24;
  };
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    offset = 4;
    font.height = d[3];
    font.glyph_count = (d[2] & 1) ? 512 : 256;
    has_table = (d[2] & 6) != 0;
  } else if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    offset = u32(8);
    font.glyph_count = u32(16);
    font.height = u32(24);
    font.bytes_per_row = (u32(28) + 7) / 8;
    has_table = (u32(12) & 1) != 0;
    utf8 = true;
  } else {
    error = path + " is not a PSF font";
    return false;
  }
  const std::size_t glyph_bytes = font.height * font.bytes_per_row;
  if (d.size() < offset + font.glyph_count * glyph_bytes) {
    error = path + " is cut short";
    return false;
  }
  for (std::size_t g = 0; g < font.glyph_count; ++g) {
    const auto* p = d.data() + offset + g * glyph_bytes;
    font.glyphs.emplace_back(p, p + glyph_bytes);
  }
  if (!has_table) return true;
  // Each glyph's entry lists single code points, then (after a separator)
  // sequences, up to a terminator; only the single code points are taken.
  table = offset + font.glyph_count * glyph_bytes;
  std::size_t g = 0;
  bool in_sequences = false;
  for (std::size_t i = table; i < d.size() && g < font.glyph_count;) {
    char32_t v;
    if (utf8) {
      if (d[i] == 0xFF) {
        ++i, ++g, in_sequences = false;
        continue;
      }
      if (d[i] == 0xFE) {
        ++i, in_sequences = true;
        continue;
      }
      v = detail::next_utf8(d, i);
    } else {
      if (i + 1 >= d.size()) break;
      v = char32_t(d[i] | d[i + 1] << 8);
      i += 2;
      if (v == 0xFFFF) {
        ++g, in_sequences = false;
        continue;
      }
      if (v == 0xFFFE) {
        in_sequences = true;
        continue;
      }
    }
    if (!in_sequences) font.unicode.emplace(v, g);
  }
  return true;
}

}  // namespace fontgen
