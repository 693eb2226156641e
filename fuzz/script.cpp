// Fuzz target: the input script's parser on arbitrary text, and the events
// of a script it accepts taken out in time order to the closing request.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  host::Script script;
  try {
    script = host::Script::parse(in);
  } catch (const host::ScriptError& e) {
    if (e.line() < 1) __builtin_trap();  // a refusal names its line
    return 0;
  }
  std::int64_t last = 0;
  for (const host::Script::Step& s : script.steps()) {
    if (s.at < last) __builtin_trap();  // steps come in time order
    last = s.at;
  }
  std::vector<host::Event> events;
  std::size_t closes = 0;
  while (!script.done()) {
    const std::int64_t due = script.next_due();
    if (due == INT64_MAX) __builtin_trap();
    events.clear();
    script.take_due(due, events);
    if (events.empty()) __builtin_trap();  // what is due is taken
    for (const host::Event& e : events) closes += std::holds_alternative<host::CloseRequest>(e);
  }
  // One closing request, the last event.
  if (closes != 1 || !std::holds_alternative<host::CloseRequest>(events.back())) __builtin_trap();
  return 0;
}
