// Screenshots: the composed screen as a palette PNG with its 16 colours.
#pragma once

#include <string>

#include "base/indexed_picture.h"

namespace base {

// Returns an empty string on success, else what went wrong.
std::string write_png(const std::string& path, const base::IndexedPicture& frame);

// Reads a PNG written by write_png back as indices and colours (for tests and
// tools). Returns an empty string on success.
std::string read_png(const std::string& path, base::IndexedPicture& frame);

}  // namespace base
