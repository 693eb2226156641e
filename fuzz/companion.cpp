// Companion files come from outside (a NAME.json beside a measurement file
// may be anyone's): whatever the bytes, the parser either refuses them with
// a reason of one short line, or gives a companion within the limits that
// its writer takes, whose text reads back to the same companion and the
// same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/companion.h"
#include "base/measurement.h"
#include "target.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<base::Companion> c = base::parse_companion(text, &why);
  if (!c) {
    check(!why.empty() && why.size() < 100 && why.find('\n') == std::string::npos);
    return 0;
  }
  check(base::companion_fault(*c).empty());
  check(c->version == base::kCompanionVersion && c->snv_sha256.size() == 64);
  check(c->sweeps.size() <= base::kColumns && c->reference.size() <= base::kPoints);
  for (const auto& sweep : c->sweeps) check(sweep.size() <= base::kPoints);

  // Written again, it is read as the same: the text is a fixed point.
  const std::string written = base::companion_json(*c);
  const std::optional<base::Companion> back = base::parse_companion(written, &why);
  check(back.has_value());
  check(base::companion_json(*back) == written);
  return 0;
}
