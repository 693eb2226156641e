// Script fragments the end-to-end tests share.
#pragma once

#include <sstream>
#include <string>

namespace e2e {

inline const std::string kAfterTitle = "wait 2700\n";

// Each key of a space-separated list, with time for its command.
inline std::string keys(const std::string& list, int wait_ms = 40) {
  std::istringstream in(list);
  std::string k, script;
  while (in >> k) script += "key " + k + "\nwait " + std::to_string(wait_ms) + "\n";
  return script;
}

// `key` n times, as a list for keys().
inline std::string repeat(const std::string& key, int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += key + " ";
  return list;
}

// Marking a limit flashes the readout for 500 ms before the next key counts.
inline std::string mark(const std::string& key) {
  return "key " + key + "\nwait 600\n";
}

inline std::string click(int x, int y) {
  return "mouse " + std::to_string(x) + " " + std::to_string(y) +
         "\nwait 40\nclick left\nwait 100\n";
}

// With the graph window open: its "S" button, a click in the "save filename"
// window's field, the name and Enter; the file is NAME.snv.
inline std::string save_graph(const std::string& name) {
  return click(11, 28 + 140) + click(25, 22 + 120 + 20 + 3) + "type " + name +
         "\nkey Enter\nwait 300\n";
}

inline std::string drag(int x1, int y1, int x2, int y2) {
  return "mouse " + std::to_string(x1) + " " + std::to_string(y1) +
         "\nwait 40\npress left\nwait 40\n" + "mouse " + std::to_string(x2) + " " +
         std::to_string(y2) + "\nwait 40\nrelease left\nwait 100\n";
}

}  // namespace e2e
