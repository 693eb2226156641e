// A print job for a queue of the host's print system: the bytes go to the
// standard input of `lp -d QUEUE`, started without a shell.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pc/printer/printer_wait.h"

namespace pc {

// A queue name that cannot change what the command does: letters, digits and
// _ . @ -, not starting with '-'.
bool valid_queue_name(const std::string& queue);

// Whether `program` would be found on PATH and may be run.
bool on_path(const std::string& program);

class PrintJob {
 public:
  // Starts `lp -d queue`; `running()` tells whether it started.
  explicit PrintJob(const std::string& queue);
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  // Stops a job still running.
  ~PrintJob();

  bool running() const { return pid_ > 0; }
  // One byte, waited for while lp takes none; Failed once lp has gone.
  Delivery write(std::uint8_t byte, const PrinterWait& wait);
  // Ends the input and waits for lp to end, up to the time-out, then stops
  // it. Its exit status (-1 when it could not run or was killed); none when
  // it had to be stopped.
  std::optional<int> close(const PrinterWait& wait, bool serving);
  // Stops lp at once, before it prints what it was given.
  void stop();

 private:
  int socket_ = -1;
  pid_t pid_ = -1;
};

}  // namespace pc
