// The help window with the list of keys, and the error notice with its
// two beeps.
#pragma once

namespace app {

extern int bugo;  // 1 until the help text has been written into its pane
// The global above back to the value its definition gives.
void reset_help();

void help();
void firror();

}  // namespace app
