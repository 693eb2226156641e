// The commands of the files and the printout, not built yet: each does
// nothing, so every key and control already has its handler.
#include "app/files.h"
#include "app/pcx.h"
#include "app/printout.h"

namespace app {

void loadmenu(Xv_opaque) {}
void savename(Xv_opaque) {}
void pcxname(Xv_opaque) {}
void print(Xv_opaque) {}
void gratext(Xv_opaque) {}

}  // namespace app
