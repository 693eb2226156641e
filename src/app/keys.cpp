#include "app/keys.h"

#include "app/layout.h"
#include "app/sonovia.h"
#include "input/mickey.h"
#include "toolkit/wintk.h"

namespace app {

using namespace toolkit;

namespace {

constexpr int kEsc = 27;
constexpr int kF9 = 2067, kAltP = 2025, kAltX = 2045;

}  // namespace

// Commands whose Parts have not landed yet are left out of the table; the
// event goes on to the toolkit unchanged in every case.
void Keys() {
  switch (ie_code) {
    case kEsc:
      if (active_w != frame1) close_window(active_w);
      break;
    case kF9:
      input::cursor_off();
      open_window(frame8);
      break;
    case kAltP:
      open11(nullptr);
      break;
    case kAltX:
      stop();
      break;
    default:
      break;
  }
}

}  // namespace app
