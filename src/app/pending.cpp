// The commands of the measuring half and of the files, not built yet: each
// does nothing, so every key and control already has its handler.
#include "app/correct.h"
#include "app/files.h"
#include "app/graph.h"
#include "app/measure.h"
#include "app/pcx.h"
#include "app/printout.h"
#include "app/scope.h"
#include "app/sweep.h"

namespace app {

int ocgo = 1;
int grt = 0;

void sweepd(Xv_opaque) {}
void sweepu(Xv_opaque) {}
void sweepgo(Xv_opaque) {}
void sweepgofr(Xv_opaque) {}
void SetSwlo(Xv_opaque) {}
void sweeptime(Xv_opaque) {}
void sweeptx(Xv_opaque) {}
void SWgo(Xv_opaque) {}
void swcor(Xv_opaque) {}
void meetmul(Xv_opaque) {}
void grid(Xv_opaque) {}
void redr(Xv_opaque) {}
void CURGo(Xv_opaque) {}
void graf(Xv_opaque) {}
void CURm(Xv_opaque) {}
void Scope(Xv_opaque) {}
void loadmenu(Xv_opaque) {}
void savename(Xv_opaque) {}
void pcxname(Xv_opaque) {}
void print(Xv_opaque) {}
void gratext(Xv_opaque) {}

}  // namespace app
