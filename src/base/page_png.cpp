/*
 * Writes 1-bit page images as greyscale PNGs through libpng and reads them back. Both writers
 * encode into a ReplacingFile first and publish it only when the encoding succeeded; they differ
 * in whether the name is fixed or the next free number. Errors inside libpng come back by longjmp
 * to the setjmp in the function at work, which frees the PNG structures and returns a message.
 * Bits are inverted on the way out and again on the way in, because the page marks ink with a set
 * bit and the PNG with a clear one.
 */
#include "base/page_png.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/file.h"
#include "base/replacing_file.h"
#include "base/write_signals.h"

namespace base {

namespace {

// Past this many names taken, a numbered page image gives up.
constexpr int kMaxNumbers = 100000;

// A libpng error ends the write quietly: the caller says what went wrong.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) {
  // libpng requires that an error handler does not return, so it jumps to the setjmp of
  // write_rows.
  png_longjmp(png, 1);
}

void quiet_warning(png_structp, png_const_charp) {}

std::string write_rows(std::FILE* file, const std::string& name, const PageImage& page) {
  if (page.width <= 0 || page.height <= 0 ||
      page.bits.size() != page.stride() * static_cast<std::size_t>(page.height))
    return name + ": no page to write";
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // Built before setjmp, so that a jump back skips neither its construction nor its destruction.
  std::vector<png_byte> row(page.stride());
  // Cleared so that a value found after a jump comes from this write; if it is still 0, the
  // general message is used.
  errno = 0;
  if (setjmp(png_jmpbuf(png))) {
    const int why = errno;
    png_destroy_write_struct(&png, &info);
    return name + ": " + (why ? std::strerror(why) : "cannot write the page");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, page.width, page.height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (page.dots_per_inch > 0) {
    // PNG keeps pixels per metre: 300 dots per inch become 300 / 0.0254, rounded to 11811, and
    // reading turns that back into 299.9994, rounded to 300.
    const auto per_metre = static_cast<png_uint_32>(std::lround(page.dots_per_inch / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y) {
    // Grey 1 is white paper, so ink is a clear bit.
    const std::uint8_t* bits = &page.bits[static_cast<std::size_t>(y) * page.stride()];
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>(~bits[i]);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

std::string write_rows(ReplacingFile& file, const PageImage& page) {
  std::FILE* stream = file.stream();
  return stream ? write_rows(stream, file.path(), page) : file.error();
}

// The first of name(n), name(n + 1), ... that is not there (not even as a
// dangling link).
int first_free(const std::function<std::string(int)>& name, int n) {
  // lstat looks at a link itself, so a dangling one counts as taken. After kMaxNumbers taken names
  // the next number is returned unchecked.
  struct stat st {};
  for (int end = n + kMaxNumbers; n < end && ::lstat(name(n).c_str(), &st) == 0;) ++n;
  return n;
}

}  // namespace

std::string write_page_png(const std::string& path, const PageImage& page) {
  // Declared before the file and so destroyed after it: the hold lasts until the file's own
  // cleanup is done.
  WriteSignalsHeld held;
  ReplacingFile file(path);
  std::string error = file.ok() ? write_rows(file, page) : file.error();
  if (error.empty()) error = file.publish();
  if (error.empty()) error = file.close();
  return error;
}

std::string write_new_page_png(const std::function<std::string(int)>& name, int* number,
                               const PageImage& page) {
  WriteSignalsHeld held;
  // The page is encoded once, under the first free name found; when publish_new reports that name
  // taken, only the name is tried again, not the encoding. *number changes only once a publish has
  // succeeded, so after an earlier failure the caller's count stands.
  int n = first_free(name, *number);
  ReplacingFile file(name(n));
  std::string error = file.ok() ? write_rows(file, page) : file.error();
  // Another writer may take the name meanwhile: then the next free one.
  for (const int end = n + kMaxNumbers; error.empty() && n < end;) {
    bool taken = false;
    error = file.publish_new(name(n), &taken);
    if (error.empty() && !taken) {
      *number = n + 1;
      return file.close();
    }
    n = first_free(name, n + 1);
  }
  return error.empty() ? name(n) + ": no free page image name" : error;
}

std::string read_page_png(const std::string& path, PageImage& page) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return path + ": " + std::strerror(errno);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  std::vector<png_byte> row;
  // Errors from any libpng call below land here. By then the page may have its new size and only
  // some of its rows.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + ": not a readable PNG";
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Checked before the rows are read, since the copying below relies on eight pixels to a byte.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY || png_get_bit_depth(png, info) != 1) {
    png_destroy_read_struct(&png, &info, nullptr);
    return path + ": not a 1-bit greyscale PNG";
  }
  page.resize(static_cast<int>(png_get_image_width(png, info)),
              static_cast<int>(png_get_image_height(png, info)));
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  // A missing resolution, or one without a metric unit, reads as 0, which write_rows in turn
  // leaves out of the file.
  page.dots_per_inch =
      png_get_pHYs(png, info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER
          ? static_cast<int>(std::lround(res_x * 0.0254))
          : 0;
  row.resize(png_get_rowbytes(png, info));
  for (int y = 0; y < page.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    std::uint8_t* bits = &page.bits[static_cast<std::size_t>(y) * page.stride()];
    for (std::size_t i = 0; i < page.stride() && i < row.size(); ++i)
      bits[i] = static_cast<std::uint8_t>(~row[i]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace base
