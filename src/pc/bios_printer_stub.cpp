// Stands in for the printer service until it is built: every printer reports
// selected and not busy, and bytes go nowhere.
#include "pc/bios_printer.h"

namespace pc {

std::uint8_t bios_printer(int, std::uint8_t, int) {
  return kPrinterNotBusy | kPrinterSelected;
}

}  // namespace pc
