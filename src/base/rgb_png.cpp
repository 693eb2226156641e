/*
 * Turns an RgbImage into PNG bytes in memory and back through libpng, whose reads and writes are
 * led to vectors and spans by callbacks. A libpng error goes to on_error(), which keeps the
 * message and jumps back to the setjmp of the call in progress; that branch frees the structs and
 * returns the reason. Both directions fill a local result and hand it over only at the end, so a
 * failure leaves the caller's object as it was.
 */
#include "base/rgb_png.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace base {

namespace {

struct Errors {
  std::string first;
};

// libpng requires that an error handler never return. The message is copied before the jump, and
// the first one is kept.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* errors = static_cast<Errors*>(png_get_error_ptr(png));
  if (errors->first.empty()) errors->first = message;
  png_longjmp(png, 1);
}

// Warnings are dropped, where libpng's default would print them to stderr.
void on_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void take(png_structp png, png_bytep data, png_size_t length) {
  auto* in = static_cast<Source*>(png_get_io_ptr(png));
  // `at` never passes the size, so this subtraction cannot wrap, as the sum at + length could.
  if (in->bytes.size() - in->at < length) png_error(png, "the picture ends early");
  std::memcpy(data, in->bytes.data() + in->at, length);
  in->at += length;
}

}  // namespace

std::string encode_rgb_png(const RgbImage& image, const std::string& title,
                           std::vector<std::uint8_t>* bytes) {
  // The rows are read straight from `rgb`, so its size must match the dimensions before any
  // pointer into it is made.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
    return "no picture to write";
  Errors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One test serves both failures, since info stays null when png could not be made.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  std::vector<std::uint8_t> out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return errors.first.empty() ? "cannot make the picture" : errors.first;
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // zlib's fast level: half the time of its default for a tenth more bytes
  // on a plot, most of whose pixels are background.
  png_set_compression_level(png, 3);
  // Pixels per metre, the same both ways: 5669 * 0.0254 is about 144 pixels an inch.
  png_set_pHYs(png, info, 5669, 5669, PNG_RESOLUTION_METER);
  png_text text[2] = {};
  char title_key[] = "Title", software_key[] = "Software", software[] = "sonovia";
  // png_text takes a pointer to non-const char, so the title is copied; the copy must live until
  // the chunks are written.
  std::string title_text = title;
  text[0].compression = text[1].compression = PNG_TEXT_COMPRESSION_NONE;
  // A tEXt chunk holds Latin-1, which readers would take UTF-8 bytes for:
  // a title beyond printable ASCII goes in an iTXt chunk, whose text is UTF-8.
  const bool ascii =
      std::all_of(title.begin(), title.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (!ascii) text[0].compression = PNG_ITXT_COMPRESSION_NONE;
  text[0].key = title_key;
  text[0].text = title_text.data();
  text[1].key = software_key;
  text[1].text = software;
  png_set_text(png, info, text, 2);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.at(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  *bytes = std::move(out);
  return {};
}

std::string decode_rgb_png(std::span<const std::uint8_t> bytes, RgbImage* image) {
  Errors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  Source source{bytes};
  RgbImage read;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return errors.first.empty() ? "not a readable PNG" : errors.first;
  }
  png_set_read_fn(png, &source, take);
  png_read_info(png, info);
  // No conversion is asked of libpng, so only this format gives rows of the three bytes per pixel
  // that RgbImage holds.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "not an 8-bit RGB PNG";
  }
  read.width = static_cast<int>(png_get_image_width(png, info));
  read.height = static_cast<int>(png_get_image_height(png, info));
  read.rgb.resize(static_cast<std::size_t>(read.width) * read.height * 3);
  for (int y = 0; y < read.height; ++y) png_read_row(png, read.at(0, y), nullptr);
  // Reads on to the closing chunk, so a file cut off after its last row is refused as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *image = std::move(read);
  return {};
}

}  // namespace base
