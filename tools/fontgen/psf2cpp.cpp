// Turns the first 256 glyphs of a PC screen font (PSF 1 or 2, uncompressed)
// into a C++ table: psf2cpp FONT.psf NAME HEIGHT OUT.cpp
#include <cstdio>
#include <string>

#include "psf.h"

// Checks the font completely before opening OUT.cpp, so a rejected font leaves an existing table
// untouched; exits with 2 for wrong usage, 1 for other reported failures.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf2cpp FONT.psf NAME HEIGHT OUT.cpp\n");
    return 2;
  }
  fontgen::PsfFont font;
  std::string error;
  if (!fontgen::load_psf(argv[1], font, error)) {
    std::fprintf(stderr, "psf2cpp: %s\n", error.c_str());
    return 1;
  }
  const unsigned want = static_cast<unsigned>(std::stoi(argv[3]));
  // One byte per row means at most 8 pixels across; a 512-glyph font passes, and its second half
  // is dropped.
  if (font.height != want || font.bytes_per_row != 1 || font.glyph_count < 256) {
    std::fprintf(stderr, "psf2cpp: %s is not an 8 x %u font of 256 glyphs\n", argv[1], want);
    return 1;
  }
  std::FILE* out = std::fopen(argv[4], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated from %s by psf2cpp.\n#include <cstdint>\n\n", argv[1]);
  // A const at namespace scope has internal linkage in C++, so without this extern declaration
  // other source files could not link to the table.
  std::fprintf(out, "namespace base::fonts {\nextern const std::uint8_t %s[256][%u];\n", argv[2],
               want);
  std::fprintf(out, "const std::uint8_t %s[256][%u] = {\n", argv[2], want);
  for (int g = 0; g < 256; ++g) {
    std::fprintf(out, "    {");
    for (std::size_t r = 0; r < font.height; ++r)
      std::fprintf(out, "0x%02X%s", font.glyphs[g][r], r + 1 < font.height ? "," : "");
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n}  // namespace base::fonts\n");
  // Buffered output may reach the disk only here, so a failed close must fail the run.
  return std::fclose(out) == 0 ? 0 : 1;
}
