// Where a printer port's bytes go (--lpt1, --lpt2):
//   PATH        a device or file, the bytes as they come (the file is created
//               or emptied at the first byte of the run)
//   lp:QUEUE    a print queue: each printout piped to `lp -d QUEUE`
//   FILE.png    page images: the first page FILE.png, then FILE-2.png, ...
//   (empty)     page images sonovia-page-001.png, -002, ... in the current
//               directory, each a new file, never one that exists
// A printout ends with "ESC @ FF" (reset, then form feed), as the graph
// printout does; a page ends at every form feed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class PrinterDestination {
 public:
  virtual ~PrinterDestination() = default;
  // Whether a byte sent now can reach the destination.
  virtual bool ready() = 0;
  // One byte; false when it could not be delivered.
  virtual bool put(std::uint8_t byte) = 0;
  // The printer's reset line.
  virtual void initialise() {}
  // The run ends: what is unfinished is completed (page written, job sent).
  virtual void finish() {}
};

// Null, with `error` saying why, for a destination that can never work.
std::unique_ptr<PrinterDestination> make_printer_destination(const std::string& destination,
                                                             std::string& error);

}  // namespace pc
