// Finds where a printout ends in the ESC/P stream: ESC @ FF (reset, then
// form feed) outside bit-image data, as the graph printout ends.
#pragma once

#include <cstdint>
#include <utility>

#include "pc/printer/escp_parser.h"

namespace pc {

class PrintoutEnd final : public EscpHandler {
 public:
  PrintoutEnd() = default;
  PrintoutEnd(const PrintoutEnd&) = delete;
  PrintoutEnd& operator=(const PrintoutEnd&) = delete;

  void put(std::uint8_t byte) { parser_.put(byte); }
  // True once after the byte that ended a printout.
  bool take_end() { return std::exchange(ended_, false); }

 private:
  void character(std::uint8_t) override { after_reset_ = false; }
  void control(std::uint8_t code) override {
    ended_ = after_reset_ && code == escp::kFf;
    after_reset_ = false;
  }
  void command(std::uint8_t code, const std::uint8_t*, std::size_t) override {
    after_reset_ = code == '@';
  }
  void image_column(int, int, int, const std::uint8_t*) override { after_reset_ = false; }

  EscpParser parser_{*this};
  bool after_reset_ = false, ended_ = false;
};

}  // namespace pc
