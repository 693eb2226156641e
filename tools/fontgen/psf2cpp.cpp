// Turns the first 256 glyphs of a PC screen font (PSF 1 or 2, uncompressed)
// into a C++ table: psf2cpp FONT.psf NAME HEIGHT OUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: psf2cpp FONT.psf NAME HEIGHT OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  const unsigned want = static_cast<unsigned>(std::stoi(argv[3]));
  std::size_t offset = 0, height = 0, glyphs = 0, bytes_per_row = 1;
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    offset = 4;
    height = d[3];
    glyphs = (d[2] & 1) ? 512 : 256;
  } else if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    auto u32 = [&](std::size_t i) {
      return std::size_t(d[i]) | std::size_t(d[i + 1]) << 8 | std::size_t(d[i + 2]) << 16 |
             std::size_t(d[i + 3]) << 24;
    };
    offset = u32(8);
    glyphs = u32(16);
    height = u32(24);
    bytes_per_row = (u32(28) + 7) / 8;
  } else {
    std::fprintf(stderr, "psf2cpp: %s is not a PSF font\n", argv[1]);
    return 1;
  }
  if (height != want || bytes_per_row != 1 || glyphs < 256 || d.size() < offset + 256 * height) {
    std::fprintf(stderr, "psf2cpp: %s is not an 8 x %u font of 256 glyphs\n", argv[1], want);
    return 1;
  }
  std::FILE* out = std::fopen(argv[4], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated from %s by psf2cpp.\n#include <cstdint>\n\n", argv[1]);
  std::fprintf(out, "namespace pc::fonts {\nextern const std::uint8_t %s[256][%u];\n", argv[2],
               want);
  std::fprintf(out, "const std::uint8_t %s[256][%u] = {\n", argv[2], want);
  for (int g = 0; g < 256; ++g) {
    std::fprintf(out, "    {");
    for (std::size_t r = 0; r < height; ++r)
      std::fprintf(out, "0x%02X%s", d[offset + g * height + r], r + 1 < height ? "," : "");
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n}  // namespace pc::fonts\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
