// Files the program writes in place of what a name held, whole or not at all
// (see host/replacing_file.h): the run-time library's face for the modules.
#pragma once

#include "base/replacing_file.h"

namespace pc {

using base::replace_file;
using base::ReplacingFile;

}  // namespace pc
