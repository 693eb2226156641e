// Files the user names for the program to read, opened without blocking and
// taken only when they are regular files within their reader's limit (see
// host/readable_file.h): the run-time library's face for the modules.
#pragma once

#include "base/readable_file.h"

namespace pc {

using base::read_file;
using base::read_stream;
using base::ReadableFile;
using base::size_text;

}  // namespace pc
