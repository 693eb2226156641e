/*
 * Passes each printed byte to its port's destination and turns the outcome into the status the
 * program reads. Construction builds both destinations over one shared wait and reports those not
 * ready. After a failed byte the port drops the rest of that printout, then tries the destination
 * again with the next.
 */
#include "pc/printer/printers.h"

#include <cstdio>

#include "pc/machine/machine.h"

namespace pc {

namespace {

std::string option(int port, const std::string& destination) {
  // Ports count from 0 here: port 1 with "lp:x" gives "--lpt2 lp:x".
  return "--lpt" + std::to_string(port + 1) + (destination.empty() ? "" : " " + destination);
}

}  // namespace

Printers::Printers(const std::string (&destinations)[kPorts], std::function<void(Nanos)> serve)
    : wait_(std::move(serve)) {
  std::string unready[kPorts];
  for (int i = 0; i < kPorts; ++i) {
    std::string error;
    ports_[i].destination = make_printer_destination(destinations[i], wait_, error);
    if (!ports_[i].destination) throw ConfigError(option(i, destinations[i]) + ": " + error);
    unready[i] = ports_[i].destination->unready();
  }
  // Both ports with one fault (the default page images in a folder that
  // takes no file): one line.
  if (!unready[0].empty() && unready[0] == unready[1]) {
    const std::string ports =
        destinations[0] == destinations[1]
            ? "--lpt1 and " + option(1, destinations[1])
            : option(0, destinations[0]) + " and " + option(1, destinations[1]);
    std::fprintf(stderr, "sonovia: %s: %s; the printers read as not ready\n", ports.c_str(),
                 unready[0].c_str());
    return;
  }
  for (int i = 0; i < kPorts; ++i) {
    if (unready[i].empty()) continue;
    std::fprintf(stderr, "sonovia: %s: %s; the printer reads as not ready\n",
                 option(i, destinations[i]).c_str(), unready[i].c_str());
  }
}

Printers::~Printers() {
  for (auto& p : ports_) p.destination->finish();
}

std::uint8_t Printers::call(int function, std::uint8_t byte, int port) {
  if (port < 0 || port >= kPorts) return kPrinterTimeout;  // no such port
  Port& p = ports_[port];
  PrinterDestination& d = *p.destination;
  switch (function) {
    case 0x00: {
      // Dropped bytes are parsed too, or the end of a failed printout would go unseen and the port
      // would drop bytes for good.
      p.end.put(byte);
      std::uint8_t status = p.dropping;
      if (!status) {
        switch (d.put(byte)) {
          case Delivery::Sent:
            status = kReady;
            break;
          case Delivery::Failed:
            // Kept for the bytes that follow, which return it without another wait or report.
            status = p.dropping = kError;
            break;
          case Delivery::TimedOut:
            status = p.dropping = kTimedOut;
            break;
        }
      }
      // Checked after the byte went out, so the closing form feed belongs to the job being ended.
      // If that printout was being dropped, this byte still returns the old status.
      if (p.end.take_end()) {
        p.dropping = 0;
        d.end_printout();
      }
      return status;
    }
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
