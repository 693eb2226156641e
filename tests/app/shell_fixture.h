// The program as start-up leaves it, in this process: a fresh headless
// machine, the toolkit, the FM voice, every window built and the main
// frame open; the line out recorded.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <algorithm>

#include "app/correct.h"
#include "app/display.h"
#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/reset.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "audio_probe.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace test {

// A fresh directory of its own made the current one while it lives, so the
// program's files go there; removed with what it holds afterwards.
class InTempDir {
 public:
  InTempDir() {
    char name[] = "/tmp/sonovia-cwd-XXXXXX";
    dir_ = mkdtemp(name);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~InTempDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;

 private:
  std::filesystem::path dir_, old_;
};

class Shell : public ::testing::Test {
 protected:
  // `c` chooses the rest of the machine (the digitizer's input, a --dut chain).
  explicit Shell(pc::MachineConfig c = {}) : path_(probe::temp_path("shell.wav")) {
    c.headless = true;
    c.record = path_;
    machine_ = std::make_unique<pc::Machine>(c);
    current_ = std::make_unique<pc::CurrentMachine>(*machine_);
    app::reset_modules();
    // Start-up's own steps, but for the title screen and the timer.
    std::fill(std::begin(app::COR), std::end(app::COR), 1.0f);
    toolkit::xv_init(0, 9);
    app::init_sound();
    app::build_windows();
    toolkit::open_window(app::frame1);
  }
  ~Shell() override { std::remove(path_.c_str()); }

  pc::Machine& machine() { return *machine_; }
  pc::Nanos now() { return machine_->clock().now(); }

  // The line out so far; the machine is gone afterwards.
  probe::Wav finish() {
    current_.reset();
    machine_.reset();
    return probe::read_wav(path_);
  }

  // Every character a text pane holds, oldest first.
  static std::string pane_text(toolkit::Xv_opaque pane) {
    const toolkit::stty& t = pane->v.stty;
    std::string s;
    for (std::uint16_t i = t.bstart; i != t.tend; toolkit::inclim(&i, t.bsize)) s += t.Pb[i];
    return s;
  }

 private:
  std::string path_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::CurrentMachine> current_;
};

}  // namespace test
