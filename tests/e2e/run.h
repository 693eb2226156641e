// Runs the real program as a child process and reads back what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pc/display/screen.h"

namespace e2e {

// The longest a test waits for what it can observe: a bound for a program
// that never gets there, far beyond what a sanitized build takes on a
// machine loaded to all its cores, never a time taken as "ready".
inline constexpr std::chrono::seconds kPatience{120};

// Polls `ready` until it holds; a failure after `limit` names `what`.
inline testing::AssertionResult wait_until(const std::string& what,
                                           const std::function<bool()>& ready,
                                           std::chrono::milliseconds limit = kPatience) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end)
      return testing::AssertionFailure()
             << "waited " << limit.count() / 1000.0 << " s for " << what << " in vain";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The file is there: a shot, which the program writes whole under its name.
inline std::function<bool()> file_exists(const std::string& path) {
  return [path] {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  };
}

// The file holds at least `bytes`.
inline std::function<bool()> file_holds(const std::string& path, std::uintmax_t bytes) {
  return [path, bytes] {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size >= bytes;
  };
}

// A fresh directory for one run, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

struct RunOptions {
  std::string dir = ".";  // working directory of the program
  std::string stdin_text;
  std::vector<std::pair<std::string, std::string>> set_env;
  std::vector<std::string> unset_env;
  // Resource limits set in the child before the program starts (both the
  // soft and the hard limit), as RLIMIT_* and the value.
  std::vector<std::pair<decltype(RLIMIT_AS), rlim_t>> limits;
  std::chrono::milliseconds timeout{kPatience};
};

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  bool timed_out = false;
  std::string out, err;
};

// Runs SONOVIA_EXE with `args`; a run past the timeout is killed.
RunResult run(const std::vector<std::string>& args, const RunOptions& options = {});

// The program started with `args` in the background, for a test that
// signals it while it runs; its output goes to the test's own.
class Background {
 public:
  explicit Background(const std::vector<std::string>& args, const RunOptions& options = {});
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // A program still running is killed.
  ~Background();

  int pid() const { return pid_; }
  bool running();
  // The exit status, or 128 + the signal that ended it; -1 when it is still
  // running after `limit`, and then it is killed.
  int wait_for(std::chrono::milliseconds limit);
  // e2e::wait_until, and a failure at once, with the exit status, when the
  // program ends first.
  testing::AssertionResult wait_until(const std::string& what, const std::function<bool()>& ready,
                                      std::chrono::milliseconds limit = kPatience);

 private:
  int pid_ = -1;
  int status_ = -1;
};

// Runs `--headless --script script.txt [extra...]` in `dir` with `script`.
RunResult run_script(const TempDir& dir, const std::string& script,
                     const std::vector<std::string>& extra = {});

// The last value a `--trace-ports` file shows written to FM register `reg`,
// -1 for none; read as it streams, for traces of millions of lines.
int last_fm_write(const std::string& trace, int reg);

// Reads a screenshot; returns an empty string on success.
std::string read_shot(const std::string& path, pc::ComposedFrame& frame);

// The characters of text row `row` (0-24) of a 640 x 400 text-mode shot, each
// cell matched against the 8 x 16 font with pixels of colour `fg` as ink;
// '?' where no printable character matches.
std::string text_row(const pc::ComposedFrame& frame, int row, int fg = 14);

// The characters of `count` cells from (x, y), each matched against the font
// of that height (8: the graphics font, 16: the text-mode font).
std::string read_glyphs(const pc::ComposedFrame& frame, int x, int y, int count, int fg,
                        int height);

}  // namespace e2e
