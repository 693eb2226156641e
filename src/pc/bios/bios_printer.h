// The BIOS printer service (int 17h): the program's bytes to the printer
// destinations chosen on the command line.
#pragma once

#include <cstdint>

namespace pc {

// Printer status bits as the BIOS returns them in AH.
inline constexpr std::uint8_t kPrinterTimeout = 0x01, kPrinterIoError = 0x08,
                              kPrinterSelected = 0x10, kPrinterOutOfPaper = 0x20,
                              kPrinterAcknowledge = 0x40, kPrinterNotBusy = 0x80;

// Function 00h print byte, 01h initialise, 02h status, on printer `port`
// (0 = LPT1, 1 = LPT2). Returns the status byte.
std::uint8_t bios_printer(int function, std::uint8_t byte, int port);

}  // namespace pc
