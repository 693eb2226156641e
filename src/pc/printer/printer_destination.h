// Where a printer port's bytes go (--lpt1, --lpt2):
//   PATH        a device, FIFO or file, the bytes as they come (a file is
//               created or emptied at the first byte of the run)
//   lp:QUEUE    a print queue: each printout piped to `lp -d QUEUE`
//   FILE.png    page images: the first page FILE.png, then FILE-2.png, ...,
//               each numbered one a new file, never one that exists
//   (empty)     page images sonovia-page-001.png, -002, ... in the current
//               directory, likewise new files
// A printout ends with "ESC @ FF" (reset, then form feed), as the graph
// printout does; a page ends at every form feed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/printer/printer_wait.h"

namespace pc {

class PrinterDestination {
 public:
  virtual ~PrinterDestination() = default;
  // Why a byte sent now could not reach the destination; empty when it
  // could. Never waits.
  virtual std::string unready() = 0;
  bool ready() { return unready().empty(); }
  // One byte, waited for while the destination takes none, up to the
  // port's time-out. A failure or a time-out is reported on standard error.
  virtual Delivery put(std::uint8_t byte) = 0;
  // The printout the bytes belong to has ended: a print job goes.
  virtual void end_printout() {}
  // The printer's reset line.
  virtual void initialise() {}
  // The run ends: what is unfinished is completed (page written, job sent).
  virtual void finish() {}
};

// Null, with `error` saying why, for a destination that can never work: a
// bad queue name, a path to something that is neither a file, a FIFO nor a
// character device. `wait` outlives the destination.
std::unique_ptr<PrinterDestination> make_printer_destination(const std::string& destination,
                                                             const PrinterWait& wait,
                                                             std::string& error);

}  // namespace pc
