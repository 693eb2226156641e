#include "pc/printer/printers.h"

#include "pc/machine/machine.h"

namespace pc {

Printers::Printers(const std::string (&destinations)[kPorts]) {
  for (int i = 0; i < kPorts; ++i) {
    std::string error;
    ports_[i] = make_printer_destination(destinations[i], error);
    if (!ports_[i])
      throw ConfigError("--lpt" + std::to_string(i + 1) + " " + destinations[i] + ": " + error);
  }
}

Printers::~Printers() {
  for (auto& p : ports_) p->finish();
}

std::uint8_t Printers::call(int function, std::uint8_t byte, int port) {
  if (port < 0 || port >= kPorts) return kPrinterTimeout;  // no such port
  PrinterDestination& d = *ports_[port];
  switch (function) {
    case 0x00:
      return d.put(byte) ? kReady : kError;
    case 0x01:
      d.initialise();
      return d.ready() ? kReady : kError;
    default:
      return d.ready() ? kReady : kError;
  }
}

std::uint8_t bios_printer(int function, std::uint8_t byte, int port) {
  Machine& m = current();
  m.note_work();
  return m.printers().call(function, byte, port);
}

}  // namespace pc
