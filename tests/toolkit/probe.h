// Runs a check once when device time reaches a moment, to see what the screen
// or the toolkit held in the middle of an action.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "base/script.h"
#include "pc/machine/machine.h"

namespace test {

class At final : public pc::ServiceClient {
 public:
  At(pc::Machine& m, pc::Nanos at, std::function<void()> what)
      : machine_(m), at_(at), what_(std::move(what)) {
    machine_.attach(*this);
  }
  ~At() override { machine_.detach(*this); }
  At(const At&) = delete;
  At& operator=(const At&) = delete;
  void serve(pc::Nanos now) override {
    if (!done && now >= at_) {
      done = true;
      what_();
    }
  }
  pc::Nanos next_event(pc::Nanos) const override { return done ? pc::kNever : at_; }
  bool done = false;

 private:
  pc::Machine& machine_;
  pc::Nanos at_;
  std::function<void()> what_;
};

inline void play(pc::Machine& m, const std::string& text) {
  std::istringstream in(text);
  m.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
}

inline pc::Nanos ms_from_now(pc::Machine& m, int ms) {
  return m.clock().now() + ms * pc::kMillisecond;
}

}  // namespace test
