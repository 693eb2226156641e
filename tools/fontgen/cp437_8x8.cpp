// Builds the 8 x 8 graphics font in code page 437 from Debian's console
// fonts, none of which is an 8 x 8 CP437 font with a Unicode table:
//   cp437_8x8 OUT.cpp CP850-8x8.psf GREEK-8x8.psf BOX-8x16.psf SYMBOL-8x9.psf
// Each position takes the first source that has its character:
//  1. the CP850 8 x 8 font (the IBM design), through CP850's layout: all of
//     ASCII, the control-position symbols and most of the upper half;
//  2. the Greek 8 x 8 font of the same design (its ASCII is checked to be
//     identical), through its Unicode table: the Greek letters;
//  3. box drawing and half blocks from the 8 x 16 CP437 font, rows 3 to 10:
//     the window that reproduces every box glyph CP850 shares (checked);
//  4. the 8 x 9 font, through its Unicode table, when its ninth row is empty:
//     the remaining mathematical signs.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "psf.h"

namespace {

using Glyph = std::array<std::uint8_t, 8>;

// Upper halves of the two code pages (0x80-0xFF) as Unicode.
constexpr char32_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr char32_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

constexpr std::size_t kBoxFirstRow = 3;

bool is_box(char32_t u) {
  return (u >= 0x2500 && u < 0x2580) || u == 0x258C || u == 0x2590;
}

Glyph rows(const std::vector<std::uint8_t>& g, std::size_t first) {
  Glyph out{};
  for (std::size_t r = 0; r < 8; ++r) out[r] = g[first + r];
  return out;
}

const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

bool load(const char* path, std::size_t height, fontgen::PsfFont& f) {
  std::string error;
  if (!fontgen::load_psf(path, f, error)) {
    std::fprintf(stderr, "cp437_8x8: %s\n", error.c_str());
    return false;
  }
  if (f.height != height || f.bytes_per_row != 1 || f.glyph_count < 256) {
    std::fprintf(stderr, "cp437_8x8: %s is not an 8 x %zu font\n", path, height);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: cp437_8x8 OUT.cpp CP850-8x8 GREEK-8x8 BOX-8x16 SYMBOL-8x9\n");
    return 2;
  }
  fontgen::PsfFont cp850, greek, box, symbol;
  if (!load(argv[2], 8, cp850) || !load(argv[3], 8, greek) || !load(argv[4], 16, box) ||
      !load(argv[5], 9, symbol))
    return 1;

  for (char32_t c = 0x20; c < 0x7F; ++c) {
    if (!greek.unicode.count(c) ||
        rows(greek.glyphs[greek.unicode[c]], 0) != rows(cp850.glyphs[c], 0)) {
      std::fprintf(stderr, "cp437_8x8: %s is not of the design of %s\n", argv[3], argv[2]);
      return 1;
    }
  }
  for (int p = 0; p < 128; ++p) {
    const char32_t u = kCp850[p];
    if (!is_box(u)) continue;
    if (!box.unicode.count(u) ||
        rows(box.glyphs[box.unicode[u]], kBoxFirstRow) != rows(cp850.glyphs[0x80 + p], 0)) {
      std::fprintf(stderr, "cp437_8x8: rows %zu-%zu of %s do not match %s at U+%04X\n",
                   kBoxFirstRow, kBoxFirstRow + 7, argv[4], argv[2], unsigned(u));
      return 1;
    }
  }

  std::array<Glyph, 256> out{};
  std::array<const char*, 256> source{};
  for (int q = 0; q < 256; ++q) {
    if (q < 0x80) {
      out[q] = rows(cp850.glyphs[q], 0);
      source[q] = argv[2];
      continue;
    }
    const char32_t u = kCp437[q - 0x80];
    bool found = false;
    for (int p = 0; p < 128 && !found; ++p) {
      if (kCp850[p] != u) continue;
      out[q] = rows(cp850.glyphs[0x80 + p], 0);
      source[q] = argv[2];
      found = true;
    }
    if (!found && greek.unicode.count(u)) {
      out[q] = rows(greek.glyphs[greek.unicode[u]], 0);
      source[q] = argv[3];
      found = true;
    }
    if (!found && is_box(u) && box.unicode.count(u)) {
      out[q] = rows(box.glyphs[box.unicode[u]], kBoxFirstRow);
      source[q] = argv[4];
      found = true;
    }
    if (!found && symbol.unicode.count(u) && symbol.glyphs[symbol.unicode[u]][8] == 0) {
      out[q] = rows(symbol.glyphs[symbol.unicode[u]], 0);
      source[q] = argv[5];
      found = true;
    }
    if (!found) {
      std::fprintf(stderr, "cp437_8x8: no source has U+%04X (position 0x%02X)\n", unsigned(u), q);
      return 1;
    }
  }

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) return 1;
  std::fprintf(f, "// Generated by cp437_8x8: code page 437 in 8 x 8.\n#include <cstdint>\n\n");
  std::fprintf(f, "namespace pc::fonts {\nextern const std::uint8_t kGlyphs8x8[256][8];\n");
  std::fprintf(f, "const std::uint8_t kGlyphs8x8[256][8] = {\n");
  for (int q = 0; q < 256; ++q) {
    std::fprintf(f, "    {");
    for (int r = 0; r < 8; ++r) std::fprintf(f, "0x%02X%s", out[q][r], r < 7 ? "," : "");
    std::fprintf(f, "},  // 0x%02X", q);
    if (q >= 0x80) std::fprintf(f, " U+%04X", unsigned(kCp437[q - 0x80]));
    std::fprintf(f, " %s\n", base_name(source[q]));
  }
  std::fprintf(f, "};\n}  // namespace pc::fonts\n");
  return std::fclose(f) == 0 ? 0 : 1;
}
