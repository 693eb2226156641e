#include "pc/digitizer/readings.h"

#include "pc/machine/machine.h"

namespace pc {

void keep_reading(int point, int column) {
  current().detector().keep(point, column);
}

// The modules' resets empty the store with no machine running too.
void clear_readings() {
  if (has_current()) current().detector().clear();
}

}  // namespace pc
