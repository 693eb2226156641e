// Every module's globals back to their start values at once, as a new run
// of the program finds them: for running the program again in one process.
#pragma once

namespace app {

void reset_modules();

}  // namespace app
