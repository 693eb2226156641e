// Runs the real program as a child process and reads back what it wrote.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "pc/display/screen.h"

namespace e2e {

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
  std::chrono::milliseconds timeout{60'000};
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

 private:
  int pid_ = -1;
  int status_ = -1;
};

// Runs `--headless --script script.txt [extra...]` in `dir` with `script`.
RunResult run_script(const TempDir& dir, const std::string& script,
                     const std::vector<std::string>& extra = {});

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
