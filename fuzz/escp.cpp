// Fuzz target: the ESC/P interpreter on an arbitrary printer byte stream,
// into pages that are counted and checked, not written.
#include <cstddef>
#include <cstdint>

#include "pc/printer/escp_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int pages = 0;
  pc::EscpPage paper([&](const pc::PrinterPage& page) {
    if (page.bits.size() != page.stride() * static_cast<std::size_t>(page.height)) __builtin_trap();
    ++pages;
  });
  for (std::size_t i = 0; i < size; ++i) paper.put(data[i]);
  paper.finish();
  if (static_cast<std::size_t>(pages) > size + 1) __builtin_trap();
  return 0;
}
