// --trace-ports FILE: every port write as a line "time_us port value" (port
// and value hexadecimal). The file stands under its name from the start;
// lines go into it whole, in pieces, at the latest a second of device time
// after they were made, at the end, and at an exit() from inside a library,
// so that it never ends inside a line.
#pragma once

#include <cstdint>
#include <string>

#include "base/growing_file.h"
#include "pc/machine/clock.h"
#include "pc/machine/service.h"
#include "pc/machine/signals.h"

namespace pc {

class TraceFile final : public ServiceClient {
 public:
  // Throws std::runtime_error ("--trace-ports FILE: why") when the file
  // cannot be made.
  explicit TraceFile(const std::string& path);
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() override;

  void write(Nanos t, std::uint16_t port, std::uint8_t value);
  // Writes out the lines that have waited a second.
  void serve(Nanos now) override;
  // Writes out the rest and closes the file; writes after it are dropped.
  // False when a write failed (told on standard error as it happened; the
  // file ends with the last whole piece).
  bool close();

 private:
  void flush();

  base::GrowingFile file_;
  std::string pending_;
  Nanos pending_since_ = 0;  // device time of the oldest pending line
  bool closed_ = false;
  ExitHook at_exit_{[this] { flush(); }};
};

}  // namespace pc
