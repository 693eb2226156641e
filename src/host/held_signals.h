// The ending signals held back while a file is written whole: a signal that
// would kill the process mid-write waits until the write has published its
// file or removed its temporary, then takes its course. A write past the
// file size limit fails and is reported instead of killing the process.
#pragma once

#include <signal.h>

namespace host {

class HeldSignals {
 public:
  HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  // Restores the mask and SIGXFSZ's disposition; a signal that came
  // meanwhile is delivered now.
  ~HeldSignals();

 private:
  sigset_t previous_mask_;
  struct sigaction previous_xfsz_;
};

}  // namespace host
