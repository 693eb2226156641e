// Every module's globals after a run of the whole program in this process
// and app::reset_modules(): byte for byte what the process had before any
// test ran, so a global that a reset leaves out, or puts back to another
// value than its definition gives, shows by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/correct.h"
#include "app/display.h"
#include "app/files.h"
#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/measure.h"
#include "app/printout.h"
#include "app/reset.h"
#include "app/scope.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "base/script.h"
#include "fm/fmdrv.h"
#include "input/mickey.h"
#include "input/tick.h"
#include "pc/machine/machine.h"
#include "sb/sbc.h"
#include "toolkit/wintk.h"

namespace {

namespace fs = std::filesystem;

struct Global {
  const char* module;
  const char* name;
  const void* at;
  std::size_t bytes;
};

#define GLOBAL(module, g)       \
  Global {                      \
    module, #g, &(g), sizeof(g) \
  }

// Every writable global of the modules (the PCX encoder's pending run is
// its file's own, and no run leaves it pending).
const Global kGlobals[] = {
    GLOBAL("sonovia", app::fr),
    GLOBAL("sonovia", app::s),
    GLOBAL("sonovia", app::FR),
    GLOBAL("sonovia", app::oc),
    GLOBAL("sonovia", app::set),
    GLOBAL("sonovia", app::oldset),
    GLOBAL("sonovia", app::lev),
    GLOBAL("sonovia", app::co),
    GLOBAL("sonovia", app::discolor),
    GLOBAL("sonovia", app::siz),
    GLOBAL("sonovia", app::on),
    GLOBAL("sonovia", app::burn),
    GLOBAL("sonovia", app::burf),
    GLOBAL("sonovia", app::test),
    GLOBAL("sonovia", app::prkeus),
    GLOBAL("sonovia", app::titel),
    GLOBAL("sonovia", app::swetekst),
    GLOBAL("sonovia", app::graftitel),
    GLOBAL("correct", app::COR),
    GLOBAL("correct", app::COr),
    GLOBAL("correct", app::ir),
    GLOBAL("correct", app::ijkfreq),
    GLOBAL("correct", app::refgray),
    GLOBAL("display", app::meer),
    GLOBAL("display", app::twd),
    GLOBAL("display", app::buffer),
    GLOBAL("files", app::BUF),
    GLOBAL("files", app::filen),
    GLOBAL("files", app::menu1),
    GLOBAL("graph", app::gray),
    GLOBAL("graph", app::tel),
    GLOBAL("graph", app::grt),
    GLOBAL("graph", app::gri),
    GLOBAL("graph", app::CUg),
    GLOBAL("graph", app::hx),
    GLOBAL("graph", app::hy),
    GLOBAL("help", app::bugo),
    GLOBAL("measure", app::gra),
    GLOBAL("measure", app::is),
    GLOBAL("measure", app::XS),
    GLOBAL("measure", app::PL),
    GLOBAL("printout", app::GI),
    GLOBAL("scope", app::scop),
    GLOBAL("sweep", app::swstart),
    GLOBAL("sweep", app::swstop),
    GLOBAL("sweep", app::SS),
    GLOBAL("sweep", app::lo),
    GLOBAL("sweep", app::de),
    GLOBAL("sweep", app::del),
    GLOBAL("sweep", app::swda),
    GLOBAL("sweep", app::swua),
    GLOBAL("sweep", app::ocgo),
    GLOBAL("layout", app::frame1),
    GLOBAL("layout", app::frame2),
    GLOBAL("layout", app::frame3),
    GLOBAL("layout", app::frame4),
    GLOBAL("layout", app::frame5),
    GLOBAL("layout", app::frame6),
    GLOBAL("layout", app::frame7),
    GLOBAL("layout", app::frame8),
    GLOBAL("layout", app::frame9),
    GLOBAL("layout", app::frame10),
    GLOBAL("layout", app::frame11),
    GLOBAL("layout", app::frame12),
    GLOBAL("layout", app::button1),
    GLOBAL("layout", app::button2),
    GLOBAL("layout", app::button3),
    GLOBAL("layout", app::button4),
    GLOBAL("layout", app::button5),
    GLOBAL("layout", app::button6),
    GLOBAL("layout", app::button7),
    GLOBAL("layout", app::button8),
    GLOBAL("layout", app::button9),
    GLOBAL("layout", app::button10),
    GLOBAL("layout", app::button13),
    GLOBAL("layout", app::button15),
    GLOBAL("layout", app::button16),
    GLOBAL("layout", app::button17),
    GLOBAL("layout", app::button20),
    GLOBAL("layout", app::button21),
    GLOBAL("layout", app::button22),
    GLOBAL("layout", app::button23),
    GLOBAL("layout", app::button25),
    GLOBAL("layout", app::button26),
    GLOBAL("layout", app::button27),
    GLOBAL("layout", app::button28),
    GLOBAL("layout", app::button29),
    GLOBAL("layout", app::button30),
    GLOBAL("layout", app::button31),
    GLOBAL("layout", app::button32),
    GLOBAL("layout", app::button33),
    GLOBAL("layout", app::button34),
    GLOBAL("layout", app::button35),
    GLOBAL("layout", app::button36),
    GLOBAL("layout", app::button37),
    GLOBAL("layout", app::button39),
    GLOBAL("layout", app::button40),
    GLOBAL("layout", app::setting1),
    GLOBAL("layout", app::setting2),
    GLOBAL("layout", app::setting3),
    GLOBAL("layout", app::setting4),
    GLOBAL("layout", app::setting5),
    GLOBAL("layout", app::setting6),
    GLOBAL("layout", app::setting7),
    GLOBAL("layout", app::setting8),
    GLOBAL("layout", app::setting9),
    GLOBAL("layout", app::canvas1),
    GLOBAL("layout", app::canvas2),
    GLOBAL("layout", app::canvas3),
    GLOBAL("layout", app::canvas4),
    GLOBAL("layout", app::canvas5),
    GLOBAL("layout", app::tty1),
    GLOBAL("layout", app::tty2),
    GLOBAL("layout", app::tty3),
    GLOBAL("layout", app::text1),
    GLOBAL("layout", app::text2),
    GLOBAL("layout", app::text3),
    GLOBAL("toolkit", toolkit::wallpaper),
    GLOBAL("toolkit", toolkit::normal_bsize),
    GLOBAL("toolkit", toolkit::normal_length),
    GLOBAL("toolkit", toolkit::c_normal),
    GLOBAL("toolkit", toolkit::c_active),
    GLOBAL("toolkit", toolkit::c_light),
    GLOBAL("toolkit", toolkit::c_shadow),
    GLOBAL("toolkit", toolkit::c_white),
    GLOBAL("toolkit", toolkit::c_black),
    GLOBAL("toolkit", toolkit::c_overwrite),
    GLOBAL("toolkit", toolkit::c_edit),
    GLOBAL("toolkit", toolkit::c_insert),
    GLOBAL("toolkit", toolkit::c_hatch),
    GLOBAL("toolkit", toolkit::type_hatch),
    GLOBAL("toolkit", toolkit::use_palette),
    GLOBAL("toolkit", toolkit::normal_client_data),
    GLOBAL("toolkit", toolkit::nlines),
    GLOBAL("toolkit", toolkit::insert),
    GLOBAL("toolkit", toolkit::xv_ok),
    GLOBAL("toolkit", toolkit::xv_end),
    GLOBAL("toolkit", toolkit::ulttxt),
    GLOBAL("toolkit", toolkit::ie_locx),
    GLOBAL("toolkit", toolkit::ie_locy),
    GLOBAL("toolkit", toolkit::ie_code),
    GLOBAL("toolkit", toolkit::ie_shiftcode),
    GLOBAL("toolkit", toolkit::active_w),
    GLOBAL("toolkit", toolkit::active_o),
    GLOBAL("toolkit", toolkit::w_base),
    GLOBAL("toolkit", toolkit::o_base),
    GLOBAL("toolkit", toolkit::redrawing_frame),
    GLOBAL("toolkit", toolkit::interposer),
    GLOBAL("toolkit", toolkit::m_pages),
    GLOBAL("toolkit", toolkit::gray50),
    GLOBAL("toolkit", toolkit::base_menu),
    GLOBAL("toolkit", toolkit::active_menu),
    GLOBAL("toolkit", toolkit::to_save),
    GLOBAL("toolkit", toolkit::Pmove),
    GLOBAL("toolkit", toolkit::Ptemp),
    GLOBAL("toolkit", toolkit::areamove),
    GLOBAL("fmdrv", fm::FMRegs),
    GLOBAL("fmdrv", fm::defInst),
    GLOBAL("sbc", sb::data),
    GLOBAL("sbc", sb::aligned),
    GLOBAL("sbc", sb::aligned_physical),
    GLOBAL("mickey", input::mousex),
    GLOBAL("mickey", input::mousey),
    GLOBAL("mickey", input::mouseb),
    GLOBAL("mickey", input::x_factor),
    GLOBAL("mickey", input::cursor_active),
    GLOBAL("mickey", input::teclado),
    GLOBAL("mickey", input::regs),
    GLOBAL("mickey", input::emulacao),
    GLOBAL("mickey", input::pt),
    GLOBAL("mickey", input::VP),
    GLOBAL("mickey", input::cor),
    GLOBAL("mickey", input::incr),
    GLOBAL("tick", input::__otimer),
    GLOBAL("tick", input::dosbusy_fl),
    GLOBAL("tick", input::__timers),
    GLOBAL("tick", input::__ntimers),
    GLOBAL("tick", input::in_fl),
    GLOBAL("tick", input::__c_brks),
    GLOBAL("tick", input::__nc_brks),
};

using Bytes = std::vector<unsigned char>;

std::vector<Bytes> contents() {
  std::vector<Bytes> all;
  for (const Global& g : kGlobals) {
    const auto* p = static_cast<const unsigned char*>(g.at);
    all.emplace_back(p, p + g.bytes);
  }
  return all;
}

// Taken while the process starts, before any test has run a module: the
// modules' globals all have constant initializers, set before this.
const std::vector<Bytes> kFresh = contents();

std::vector<std::string> differing_from_fresh() {
  const std::vector<Bytes> now = contents();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (now[i] != kFresh[i]) names.emplace_back(kGlobals[i].name);
  return names;
}

std::set<std::string> modules_of(const std::vector<std::string>& names) {
  std::set<std::string> modules;
  for (const Global& g : kGlobals)
    for (const std::string& n : names)
      if (n == g.name) modules.insert(g.module);
  return modules;
}

// Clicks at screen pixel (x, y), then lets `ms` pass.
std::string click(int x, int y, int ms = 150) {
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 40\nclick left\nwait " +
         std::to_string(ms) + "\n";
}

std::string keys(std::initializer_list<const char*> names, int ms = 60) {
  std::string s;
  for (const char* k : names) s += "key " + std::string(k) + "\nwait " + std::to_string(ms) + "\n";
  return s;
}

const std::string kTitleOver = "wait 3000\n";

// The pointer down the graph's canvas at x 300, over the traces.
std::string down_the_traces() {
  std::string s;
  for (int y = 40; y <= 300; y += 2) s += "mouse 300 " + std::to_string(y) + "\nwait 20\n";
  return s;
}

// Most of what a user does, in the main frame: the burst times, the hold
// time and its factor, the waveform, a burst, help (moved by its title
// bar), the tone, its level, step and multiplier, marked limits, the live
// sweep graph, the oscilloscope, the reference sweep and the correction,
// the reference frequency, a stored sweep; in the graph window: the cursor,
// the grid, a save and a load through the picker, a PCX picture, a
// printout, the cursor readout off; then the logarithmic law and the
// frequency.
const std::string kWithMouse =
    kTitleOver + click(135, 207) + click(155, 232) + click(210, 127) + click(210, 152) +
    click(275, 27) + click(295, 207, 300) + keys({"x"}, 200) + keys({"F1"}, 300) +
    "mouse 450 25\npress left\nwait 40\nmouse 470 45\nwait 40\nrelease left\nwait 200\n" +
    keys({"Esc", "Enter", "-", "5", "Right", "Right", "Right", "Right", "Right", "Down", "Down",
          "Down", "F2"}) +
    "wait 700\n" + keys({"Up", "Up", "Up", "F3"}) + "wait 700\n" + keys({"F10"}, 500) +
    keys({"x"}, 300) + keys({"Alt-O"}, 500) + keys({"Esc", "Esc"}, 300) + keys({"F7"}, 15000) +
    keys({"F8", "Alt-F"}, 700) + keys({"Alt-M"}, 300) + keys({"x"}, 8000) + keys({"F9"}, 300) +
    down_the_traces() + click(11, 68) + click(11, 168) + click(25, 165, 50) +
    "type demo1\nwait 100\nkey Enter\nwait 300\n" + click(11, 188, 100) + click(41, 206, 400) +
    keys({"Alt-P"}, 200) + click(30, 145, 50) + "type demo1\nkey Enter\nwait 300\nmouse 600 320\n" +
    keys({"F6"}, 500) + click(11, 128) + keys({"Esc"}, 300) + click(400, 127) + keys({"Up"}, 300) +
    "quit\n";

// A limit marked (which empties the store) and the multiplier locked, a
// button held.
const std::string kMarked =
    kTitleOver + keys({"Up", "F2"}, 700) + "mouse 100 100\npress left\nwait 300\nquit\n";

// The keyboard drives the pointer.
const std::string kWithoutMouse = kTitleOver + keys({"Enter", "Up", "-", "Enter"}, 100) + "quit\n";

class Reset : public ::testing::Test {
 protected:
  Reset() {
    char name[] = "/tmp/sonovia-reset-XXXXXX";
    dir_ = mkdtemp(name);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~Reset() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // The program as `sonovia 2` runs it, headless, until the script ends it.
  static void run(bool mouse, const std::string& script) {
    pc::MachineConfig c;
    c.headless = true;
    c.mouse = mouse;
    pc::Machine machine(c);
    pc::CurrentMachine current(machine);
    std::istringstream in(script);
    machine.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
    app::reset_modules();
    char program[] = "sonovia", port[] = "2";
    char* argv[] = {program, port, nullptr};
    try {
      app::main(2, argv);
    } catch (const pc::ProgramExit&) {
    }
  }

 private:
  std::string dir_;
  fs::path old_;
};

TEST_F(Reset, AfterARunEveryModuleIsAsTheProcessStarted) {
  const struct {
    const char* name;
    bool mouse;
    const std::string& script;
  } cases[] = {{"most of the program", true, kWithMouse},
               {"a limit marked", true, kMarked},
               {"the pointer emulated", false, kWithoutMouse}};
  std::set<std::string> reached;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.mouse, c.script);
    const std::set<std::string> changed = modules_of(differing_from_fresh());
    reached.insert(changed.begin(), changed.end());
    app::reset_modules();
    EXPECT_EQ(differing_from_fresh(), std::vector<std::string>{});
  }
  // Every module but the digitizer's buffer, which the program never
  // allocates, and the oscilloscope's flag, which it clears as it ends.
  EXPECT_EQ(reached, (std::set<std::string>{"correct", "display", "files", "fmdrv", "graph", "help",
                                            "layout", "measure", "mickey", "printout", "sonovia",
                                            "sweep", "tick", "toolkit"}));
}

}  // namespace
