// A print job for a queue of the host's print system: the bytes go to the
// standard input of `lp -d QUEUE`, started without a shell.
#pragma once

#include <sys/types.h>
#include <string>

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
  ~PrintJob();

  bool running() const { return pid_ > 0; }
  // False once the job no longer takes bytes.
  bool write(const unsigned char* bytes, std::size_t count);
  // Ends the input and waits for the command; its exit status (-1 when it
  // could not run or was killed).
  int close();

 private:
  int socket_ = -1;
  pid_t pid_ = -1;
};

}  // namespace pc
