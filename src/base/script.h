// Input scripts: one command a line, each happening when device time reaches
// it. `wait MS` moves the script's time on; `type` spaces its characters
// 10 ms apart and `click` holds the button 30 ms, and both move time on.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/event.h"

namespace base {

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The longest script read: some 400 000 commands.
inline constexpr std::size_t kMaxScriptBytes = std::size_t(4) << 20;

// The text of the script at `path` ("-": standard input), of at most
// kMaxScriptBytes: a file, a pipe, a FIFO or a device. Empty on success, else
// why it cannot be had. `waiting` is called once when the read waits for a
// FIFO's first writer.
std::string read_script(const std::string& path, std::string* text,
                        const std::function<void()>& waiting = {});

class Script {
 public:
  static constexpr std::int64_t kTypeSpacing = 10'000'000;  // ns between typed characters
  static constexpr std::int64_t kClickHold = 30'000'000;    // ns a click holds its button

  // Throws ScriptError naming the first bad line, or the line whose time
  // passes the clock's end: device time is 64-bit nanoseconds, 292 years.
  // `key F12`, with any modifier, is the window's F12: it measures the sound
  // loop (base::MeasureLoop) and never reaches the program as a key.
  static Script parse(std::istream& in);

  // Moves the events due by device time `now` (ns) into `out`; after the last
  // one comes a CloseRequest.
  void take_due(std::int64_t now, std::vector<Event>& out);
  // Device time of the next event, or INT64_MAX when all were taken.
  std::int64_t next_due() const;
  bool done() const { return next_ >= steps_.size(); }

  struct Step {
    std::int64_t at = 0;
    Event event;
    int line = 0;  // the script's line that gave it
  };
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// Parses a key name of the script (and of tests): "Enter", "F10", "a",
// "Alt-X", "Shift-Tab", "Ctrl-C". Returns false for an unknown name.
bool parse_key(const std::string& name, KeyStroke& out);

}  // namespace base
