// Measurement files: the graph's store saved and loaded in a 7012-byte
// little-endian image, and the picker of the files in the directory.
#pragma once

#include <cstddef>
#include <string>

#include "app/graph.h"
#include "base/measurement.h"
#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

using base::kFileBytes;
using base::kFileHeader;
using base::kMagic;
using base::Measurement;
using base::parse_measurement;
using base::read_measurement;

extern char BUF[20];        // the current file name
extern char filen[20][13];  // the names the picker offers
extern Xv_opaque menu1;     // the picker while it exists
// Every global above back to the value its definition gives.
void reset_files();

void savename(Xv_opaque obj);
int SAVE();
int LOAD();
void loadmenu(Xv_opaque = nullptr);
int MENU();
void keus(Xv_opaque obj);

// Copies a typed name into BUF when it fits with `extension` added; else
// the error notice and 0.
int name_from(const char* text, const char* extension);

}  // namespace app
