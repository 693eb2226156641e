/*
 * Saves an indexed picture as an 8-bit palette PNG and loads such a file back, using libpng for
 * the format. Writing goes to a ReplacingFile that is published only after the last row and the
 * end of the PNG went through. A libpng error jumps back to the setjmp of the function at work,
 * which destroys the PNG structures and returns a one-line message; an empty string means success.
 */
#include "base/png.h"

#include <png.h>

#include "base/file.h"
#include "base/replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace base {

namespace {

// libpng's complaints, kept for the one-line message rather than printed.
struct PngErrors {
  // Lives in write_png and reaches the handler through libpng's error pointer, so the text is
  // still there after the jump.
  std::string first;
};

void on_png_error(png_structp png, png_const_charp message) {
  // The message is copied before the jump, and a later one does not replace it.
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  if (errors->first.empty()) errors->first = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

std::string write_png(const std::string& path, const base::IndexedPicture& frame) {
  // Whole or not at all: a picture that cannot be finished never stands
  // under its name.
  ReplacingFile file(path);
  std::FILE* out = file.stream();
  if (!out) return file.error();
  PngErrors errors;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return path + ": out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    // A failed write of the stream says why in errno.
    const int write_error = std::ferror(out) ? errno : 0;
    png_destroy_write_struct(&png, &info);
    if (write_error != 0) return path + ": " + std::strerror(write_error);
    return path + ": " + (errors.first.empty() ? "cannot write the picture" : errors.first);
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {frame.colours[i].r, frame.colours[i].g, frame.colours[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // Rows are passed straight out of indices, one byte a pixel, so it must hold width x height
  // entries: row 2 of a picture 320 wide starts at 640.
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png,
                  const_cast<png_bytep>(&frame.indices[static_cast<std::size_t>(y) * frame.width]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Catches a stream error that caused no jump, before the picture can be published.
  if (std::ferror(out)) return path + ": " + std::strerror(errno);
  if (std::string error = file.publish(); !error.empty()) return error;
  return file.close();
}

std::string read_png(const std::string& path, base::IndexedPicture& frame) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return path + ": " + std::strerror(errno);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  // A failure after the header was read leaves frame with the new size and perhaps only part of
  // its rows.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + ": not a readable PNG";
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const bool palette_type = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  // Other kinds of PNG are refused here because the rows below are read directly into indices,
  // which have room for exactly one byte a pixel.
  if (!palette_type || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + ": not an 8-bit palette PNG";
  }
  frame.width = static_cast<int>(png_get_image_width(png, info));
  frame.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int colours = 0;
  png_get_PLTE(png, info, &palette, &colours);
  // The palette belongs to info, so its colours are copied before that is destroyed. Entries past
  // 16 are dropped; with fewer, the remaining colours keep what frame held before.
  for (int i = 0; i < 16 && i < colours; ++i)
    frame.colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  frame.indices.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  for (int y = 0; y < frame.height; ++y)
    png_read_row(png, &frame.indices[static_cast<std::size_t>(y) * frame.width], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace base
