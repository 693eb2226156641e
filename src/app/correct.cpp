#include "app/correct.h"

namespace app {

int COr = 0;
float COR[1000];
float ijkfreq = 500.0f;

void SetCor(Xv_opaque obj) {
  COr = obj->v.ssetting.sel_setting == 1 ? 0 : 1;
}

}  // namespace app
