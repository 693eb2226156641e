// Files the user names for the program to read, opened without blocking and
// taken only when they are regular files within their reader's limit (see
// host/readable_file.h): the run-time library's face for the modules.
#pragma once

#include "host/readable_file.h"

namespace pc {

using host::read_file;
using host::read_stream;
using host::ReadableFile;
using host::size_text;

}  // namespace pc
