// The PCX encoder on pictures painted for the case: the graph can never
// show an all-black area or the long runs and high byte values the format's
// edge cases need, so the screen is painted here and the export called as
// the "pcx filename" field calls it, with the drawing area as the viewport.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "app/files.h"
#include "app/pcx.h"
#include "pc/display/graphics.h"
#include "shell_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The graph's drawing area on the screen, and the part a picture holds.
constexpr int kLeft = 18, kTop = 23, kWidth = 610, kHeight = 311;

Bytes repeat(std::initializer_list<std::uint8_t> unit, int times) {
  Bytes b;
  for (int i = 0; i < times; ++i) b.insert(b.end(), unit);
  return b;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put16(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The file's 16 colours: the screen's, but colour 6 as (170, 170, 0).
const Bytes kColours = {0,   0,  0,  0,   0,  170, 0,   170, 0,  0,   170, 170,
                        170, 0,  0,  170, 0,  170, 170, 170, 0,  170, 170, 170,
                        85,  85, 85, 85,  85, 255, 85,  255, 85, 85,  255, 255,
                        255, 85, 85, 255, 85, 255, 255, 255, 85, 255, 255, 255};

// The 128 bytes every picture of the graph starts with.
Bytes header() {
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  put16(h, 8, 609);
  put16(h, 10, 310);
  put16(h, 12, 640);
  put16(h, 14, 480);
  std::copy(kColours.begin(), kColours.end(), h.begin() + 16);
  h[65] = 1;
  put16(h, 66, 610);
  put16(h, 68, 2);
  return h;
}

Bytes file_of(const Bytes& image_data) {
  Bytes palette{0x0C};
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), kColours.begin(), kColours.end());
  return joined({header(), image_data, palette});
}

// A row of 610 black pixels: 9 runs of 63 and one of 43, each row on its own.
const Bytes kBlackRow = joined({repeat({0xFF, 0x00}, 9), {0xEB, 0x00}});
Bytes black_rows(int rows) {
  Bytes b;
  for (int i = 0; i < rows; ++i) b.insert(b.end(), kBlackRow.begin(), kBlackRow.end());
  return b;
}
const Bytes kBlackData = black_rows(kHeight);

// A horizontal stretch of pixels in drawing-area coordinates, carried on
// into the next row past the area's right edge.
struct Paint {
  int x, y, count, colour;
};

// Writes past `bytes` fail (EFBIG) while it lives, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

class Pcx : public test::Shell {
 protected:
  Pcx() : dir_(probe::temp_path("pcx")) {
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~Pcx() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // The whole screen black, then the stretches painted.
  static void paint(std::initializer_list<Paint> stretches) {
    pc::setviewport(0, 0, 639, 479, 1);
    pc::clearviewport();
    for (const Paint& p : stretches) {
      for (int i = 0; i < p.count; ++i) {
        const int at = p.y * kWidth + p.x + i;
        pc::putpixel(kLeft + at % kWidth, kTop + at / kWidth, p.colour);
      }
    }
  }

  // The export as `name`, from the drawing area; its result.
  static int export_as(const char* name) {
    std::snprintf(app::BUF, sizeof app::BUF, "%s", name);
    pc::setviewport(kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1, 1);
    return app::PCX();
  }

  std::filesystem::path dir_, old_dir_;
};

TEST_F(Pcx, AllBlackAreaIsLongRunsOfZeroAndTheFileIsThatLong) {
  paint({});
  ASSERT_EQ(export_as("black"), 1);
  const Bytes f = read_bytes("black.pcx");
  EXPECT_EQ(f.size(), 128u + 6220u + 769u);
  EXPECT_EQ(f, file_of(kBlackData));
  EXPECT_FALSE(std::filesystem::exists("black.pcx.part"));
  EXPECT_STREQ(app::graftitel, "black.pcx");
}

TEST_F(Pcx, RunsAreSplitAtSixtyThreeAndEndWithTheirRow) {
  struct Case {
    const char* what;
    std::initializer_list<Paint> picture;
    Bytes data;
  };
  const Case cases[] = {
      {"the last three of row 0 and the first two of row 1 are two runs",
       {{607, 0, 5, 12}},
       joined({repeat({0xFF, 0x00}, 9),
               {0xE8, 0x00},
               {0xC3, 0x0C},
               {0xC2, 0x0C},
               repeat({0xFF, 0x00}, 9),
               {0xE9, 0x00},
               black_rows(kHeight - 2)})},
      {"a run of 64, then a single pixel, written alone",
       {{0, 0, 64, 5}, {64, 0, 1, 3}},
       joined({{0xFF, 0x05, 0xC1, 0x05, 0x03},
               repeat({0xFF, 0x00}, 8),
               {0xE9, 0x00},
               black_rows(kHeight - 1)})},
      {"a run of exactly 63 and one of 2",
       {{0, 0, 63, 14}, {63, 0, 2, 9}},
       joined({{0xFF, 0x0E, 0xC2, 0x09},
               repeat({0xFF, 0x00}, 8),
               {0xE9, 0x00},
               black_rows(kHeight - 1)})},
      {"two whole rows in one colour, each its own runs",
       {{0, 5, 2 * kWidth, 11}},
       joined({black_rows(5),
               repeat({0xFF, 0x0B}, 9),
               {0xEB, 0x0B},
               repeat({0xFF, 0x0B}, 9),
               {0xEB, 0x0B},
               black_rows(kHeight - 7)})},
      {"the last pixel alone in its colour comes out at the end",
       {{609, 310, 1, 15}},
       joined({black_rows(kHeight - 1), repeat({0xFF, 0x00}, 9), {0xEA, 0x00}, {0x0F}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(c.picture);
    ASSERT_EQ(export_as("runs"), 1);
    EXPECT_EQ(read_bytes("runs.pcx"), file_of(c.data));
  }
}

// ImageMagick, as a viewer, shows each of the 16 screen colours in the
// file's own colours (colour 6 as (170, 170, 0)).
TEST_F(Pcx, ViewerShowsEveryColourInTheFilesPalette) {
  std::vector<Paint> stripes;
  for (int c = 0; c < 16; ++c) stripes.push_back({c * 38, 100, 38, c});
  pc::setviewport(0, 0, 639, 479, 1);
  pc::clearviewport();
  for (const Paint& p : stripes)
    for (int i = 0; i < p.count; ++i) pc::putpixel(kLeft + p.x + i, kTop + p.y, p.colour);
  ASSERT_EQ(export_as("stripes"), 1);
  const std::string tool = ::access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
  if (std::system((tool + " stripes.pcx stripes.ppm 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no ImageMagick to read the picture";
  std::ifstream in("stripes.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  Bytes rgb(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  for (const Paint& p : stripes) {
    for (int i = 0; i < p.count; ++i) {
      const std::size_t at = (static_cast<std::size_t>(p.y) * kWidth + p.x + i) * 3;
      const Bytes got(rgb.begin() + static_cast<std::ptrdiff_t>(at),
                      rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
      const Bytes want(kColours.begin() + 3 * p.colour, kColours.begin() + 3 * p.colour + 3);
      ASSERT_EQ(got, want) << "colour " << p.colour;
    }
  }
  EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << "black around the stripes";
}

// Whatever came before, an export begins with its own first run: after a
// picture that ends in another colour, and after one that failed halfway
// with a run pending.
TEST_F(Pcx, EachExportStartsWithItsOwnFirstRun) {
  paint({{600, 310, 10, 13}});
  ASSERT_EQ(export_as("first"), 1);
  paint({});
  ASSERT_EQ(export_as("second"), 1);
  EXPECT_EQ(read_bytes("second.pcx"), file_of(kBlackData));

  paint({{0, 0, 3000, 12}, {3000, 0, 1, 10}});
  {
    // A disk that fills up part way through the picture.
    const FileSizeLimit full(4096);
    EXPECT_EQ(export_as("full"), 0);
  }
  EXPECT_FALSE(std::filesystem::exists("full.pcx"));
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind(".full.pcx", 0), 0u) << "a temporary left";
  paint({});
  ASSERT_EQ(export_as("after"), 1);
  EXPECT_EQ(read_bytes("after.pcx"), file_of(kBlackData));
}

// Values of C0h and up are what the format's run mark would take them for:
// even a single one goes out as a run of one. The screen never shows such
// values, so the encoder is fed directly.
TEST_F(Pcx, HighValuesAreAlwaysWrittenAsRuns) {
  struct Case {
    unsigned value, count;
    Bytes bytes;
  };
  const Case cases[] = {
      {0x00, 1, {0x00}},
      {0xBF, 1, {0xBF}},
      {0xC0, 1, {0xC1, 0xC0}},
      {0xFF, 1, {0xC1, 0xFF}},
      {0x07, 2, {0xC2, 0x07}},
      {0x07, 63, {0xFF, 0x07}},
      {0x07, 64, {0xFF, 0x07, 0xC1, 0x07}},
      {0x07, 126, {0xFF, 0x07, 0xFF, 0x07}},
      {0xC5, 127, {0xFF, 0xC5, 0xFF, 0xC5, 0xC1, 0xC5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.value));
    for (const bool through_accumulator : {false, true}) {
      std::FILE* fp = std::fopen("run.bin", "wb");
      ASSERT_NE(fp, nullptr);
      if (through_accumulator) {
        for (unsigned i = 0; i < c.count; ++i)
          EXPECT_EQ(app::pcx_xputc(static_cast<int>(c.value), fp), 0);
        EXPECT_EQ(app::pcx_xputc(-1, fp), 0);
      } else {
        EXPECT_EQ(app::pcx_putc(c.value, c.count, fp), 0);
      }
      std::fclose(fp);
      EXPECT_EQ(read_bytes("run.bin"), c.bytes) << (through_accumulator ? "pixel by pixel" : "");
    }
  }
}

TEST_F(Pcx, FlushWithNothingPendingWritesNothing) {
  std::FILE* fp = std::fopen("empty.bin", "wb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(app::pcx_xputc(-1, fp), 0);
  EXPECT_EQ(app::pcx_xputc(-1, fp), 0);
  std::fclose(fp);
  EXPECT_TRUE(read_bytes("empty.bin").empty());
}

TEST_F(Pcx, FailedWritesAreReported) {
  { std::ofstream("readonly.bin") << "x"; }
  std::FILE* fp = std::fopen("readonly.bin", "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(app::pcx_putc(0x05, 1, fp), -1);
  EXPECT_EQ(app::pcx_putc(0x05, 70, fp), -1);
  EXPECT_EQ(app::pcx_xputc(0x05, fp), 0) << "a run only starts";
  EXPECT_EQ(app::pcx_xputc(0x06, fp), -1) << "the run of 5 could not be written";
  std::fclose(fp);
  // Leave no run pending for whatever comes next.
  std::FILE* scratch = std::fopen("scratch.bin", "wb");
  ASSERT_NE(scratch, nullptr);
  app::pcx_xputc(-1, scratch);
  std::fclose(scratch);
}

}  // namespace
