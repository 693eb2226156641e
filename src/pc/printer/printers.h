// The two parallel ports behind the BIOS printer service, each with the
// destination the command line gave it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/bios/bios_printer.h"
#include "pc/machine/clock.h"
#include "pc/printer/printer_destination.h"
#include "pc/printer/printer_wait.h"
#include "pc/printer/printout_end.h"

namespace pc {

class Printers {
 public:
  static constexpr int kPorts = 2;
  // What the status reports: ready, or an error with busy.
  static constexpr std::uint8_t kReady = kPrinterNotBusy | kPrinterSelected;
  static constexpr std::uint8_t kError = kPrinterIoError | kPrinterTimeout;
  // A byte the printer did not take within the time-out: busy, timed out.
  static constexpr std::uint8_t kTimedOut = kPrinterSelected | kPrinterTimeout;

  // Throws ConfigError for a destination that can never work; says on
  // standard error which one cannot take bytes now. `serve` lets the machine
  // run while a port waits for its destination (see PrinterWait).
  explicit Printers(const std::string (&destinations)[kPorts],
                    std::function<void(Nanos)> serve = {});
  Printers(const Printers&) = delete;
  Printers& operator=(const Printers&) = delete;
  // Finishes what is unfinished: the last page, the last job.
  ~Printers();

  // How long a port waits for a destination that takes no byte.
  void set_timeout(Nanos timeout) { wait_.set_timeout(timeout); }

  // Int 17h: function 00h print `byte`, 01h initialise, 02h status, on `port`.
  std::uint8_t call(int function, std::uint8_t byte, int port);

 private:
  struct Port {
    std::unique_ptr<PrinterDestination> destination;
    PrintoutEnd end;
    // After a failure or a time-out, the rest of the printout goes nowhere
    // at once, each byte with this status; 0 while bytes go out.
    std::uint8_t dropping = 0;
  };

  PrinterWait wait_;
  Port ports_[kPorts];
};

}  // namespace pc
