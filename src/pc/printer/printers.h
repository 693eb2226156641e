// The two parallel ports behind the BIOS printer service, each with the
// destination the command line gave it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/bios/bios_printer.h"
#include "pc/printer/printer_destination.h"

namespace pc {

class Printers {
 public:
  static constexpr int kPorts = 2;
  // What the status reports: ready, or an error with busy.
  static constexpr std::uint8_t kReady = kPrinterNotBusy | kPrinterSelected;
  static constexpr std::uint8_t kError = kPrinterIoError | kPrinterTimeout;

  // Throws ConfigError for a destination that can never work.
  explicit Printers(const std::string (&destinations)[kPorts]);
  Printers(const Printers&) = delete;
  Printers& operator=(const Printers&) = delete;
  // Finishes what is unfinished: the last page, the last job.
  ~Printers();

  // Int 17h: function 00h print `byte`, 01h initialise, 02h status, on `port`.
  std::uint8_t call(int function, std::uint8_t byte, int port);

 private:
  std::unique_ptr<PrinterDestination> ports_[kPorts];
};

}  // namespace pc
