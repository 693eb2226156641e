// A host whose only input is one Ctrl-C at the first look.
#pragma once

#include <vector>

#include "host/host.h"

namespace testing_support {

class BreakingHost final : public host::Host {
 public:
  bool real_time() const override { return false; }
  void pump(std::vector<base::Event>& out) override {
    if (pending) out.emplace_back(std::in_place_type<base::BreakRequest>);
    pending = false;
  }
  void present(const host::Presentation&) override {}
  void warp_pointer(int, int) override {}
  bool pending = true;
};

}  // namespace testing_support
