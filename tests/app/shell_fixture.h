// The program as start-up leaves it, in this process: a fresh headless
// machine, the toolkit, the FM voice, every window built and the main
// frame open; the line out recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <algorithm>

#include "app/correct.h"
#include "app/display.h"
#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "audio_probe.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace test {

class Shell : public ::testing::Test {
 protected:
  // `c` chooses the rest of the machine (the digitizer's input, a --dut chain).
  explicit Shell(pc::MachineConfig c = {}) : path_(probe::temp_path("shell.wav")) {
    c.headless = true;
    c.record = path_;
    machine_ = std::make_unique<pc::Machine>(c);
    current_ = std::make_unique<pc::CurrentMachine>(*machine_);
    restart_shell();
    toolkit::restart_toolkit();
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
  // The generator state as a new run starts with it.
  static void restart_shell() {
    app::fr = 440.0f;
    app::s = 1.0f;
    app::FR = 577;
    app::oc = 1.0f;
    app::set = app::oldset = 2;
    app::lev = app::co = 0;
    app::discolor = 10;
    app::siz = 2;
    app::on = 0;
    app::burn = app::burf = 0;
    app::bugo = 1;
    app::meer = app::twd = 0;
    app::ocgo = 1;
    app::swstart = app::swstop = 577;
    app::SS = 0.0f;
    app::lo = 0;
    app::de = app::del = 1;
    app::swda = app::swua = 0;
    app::COr = 0;
    app::ir = 0;
    app::ijkfreq = 500.0f;
    std::fill(std::begin(app::COR), std::end(app::COR), 1.0f);
    std::fill(std::begin(app::gra), std::end(app::gra), 0);
    app::is = 0;
    app::XS = app::PL = 0.0f;
    for (auto& point : app::gray) std::fill(std::begin(point), std::end(point), 0);
    app::tel = 1;
    app::grt = 0;
    app::gri = app::CUg = 1;
    app::hx = app::hy = 0;
    app::scop = 0;
  }

  std::string path_;
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<pc::CurrentMachine> current_;
};

}  // namespace test
