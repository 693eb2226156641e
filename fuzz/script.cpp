// Fuzz target: the input script's parser on arbitrary text, and the events
// of a script it accepts taken out in time order to the closing request.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  base::Script script;
  try {
    script = base::Script::parse(in);
  } catch (const base::ScriptError& e) {
    if (e.line() < 1) __builtin_trap();  // a refusal names its line
    return 0;
  }
  std::int64_t last = 0;
  for (const base::Script::Step& s : script.steps()) {
    if (s.at < last) __builtin_trap();  // steps come in time order
    last = s.at;
  }
  std::vector<base::Event> events;
  std::size_t closes = 0;
  while (!script.done()) {
    const std::int64_t due = script.next_due();
    if (due == INT64_MAX) __builtin_trap();
    events.clear();
    script.take_due(due, events);
    if (events.empty()) __builtin_trap();  // what is due is taken
    for (const base::Event& e : events) closes += std::holds_alternative<base::CloseRequest>(e);
  }
  // One closing request, the last event.
  if (closes != 1 || !std::holds_alternative<base::CloseRequest>(events.back())) __builtin_trap();
  return 0;
}
