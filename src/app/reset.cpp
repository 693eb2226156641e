/*
 * Calls the reset functions of the app modules, then those of the toolkit, FM driver, sound card
 * and input code. It sets no variable itself, so a global added to a module has to be covered by
 * that module's own reset.
 */
#include "app/reset.h"

#include "app/correct.h"
#include "app/display.h"
#include "app/files.h"
#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/pcx.h"
#include "app/printout.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "fm/fmdrv.h"
#include "input/mickey.h"
#include "input/tick.h"
#include "sb/sbc.h"
#include "toolkit/wintk.h"

namespace app {

void reset_modules() {
  reset_sonovia();
  reset_layout();
  reset_help();
  reset_display();
  reset_sweep();
  reset_measure();
  reset_correct();
  reset_graph();
  reset_scope();
  reset_files();
  reset_pcx();
  reset_printout();
  toolkit::restart_toolkit();
  fm::reset_fmdrv();
  sb::reset_sbc();
  input::reset_mickey();
  input::reset_tick();
}

}  // namespace app
