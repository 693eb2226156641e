// Fuzz target: the --dut chain parser on arbitrary text, and the chain it
// builds on a short burst of sound through the converter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/digitizer/adc_input.h"
#include "pc/digitizer/dut_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  std::optional<pc::DutChain> chain =
      pc::DutChain::parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!chain) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  for (int n = 0; n < 256; ++n) (void)pc::adc_code(chain->process(100 * std::sin(n * 0.1)));
  return 0;
}
