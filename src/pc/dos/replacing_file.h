// Files the program writes in place of what a name held, whole or not at all
// (see host/replacing_file.h): the run-time library's face for the modules.
#pragma once

#include "host/replacing_file.h"

namespace pc {

using host::replace_file;
using host::ReplacingFile;

}  // namespace pc
