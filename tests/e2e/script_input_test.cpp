// Where a script comes from and what its keys reach: a script through a
// pipe, from /dev/null or from a FIFO whose writer comes later (the wait
// said on standard error, ended by SIGTERM); F12 in a script is the
// window's F12.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run.h"
#include "e2e/run_files.h"
#include "e2e/script_keys.h"
#include "port_trace.h"

namespace {

using namespace std::chrono_literals;

TEST(ScriptInput, APipeOrADeviceIsReadToItsEnd) {
  e2e::TempDir dir;
  e2e::RunOptions o;
  o.dir = dir.path();
  // Standard input is a pipe: named by its path, it is what --script <(...)
  // gives.
  o.stdin_text = "wait 10\nshot piped.png\n";
  e2e::RunResult r = e2e::run({"--headless", "--script", "/dev/stdin"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("piped.png")));
  // An empty script: the run ends at once, as at the end of any script.
  r = e2e::run({"--headless", "--script", "/dev/null"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Past the bound it is refused, however it comes.
  o.stdin_text = std::string((std::size_t(4) << 20) + 1, '\n');
  r = e2e::run({"--headless", "--script", "/dev/stdin"}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sonovia: cannot read the script /dev/stdin: larger than 4 MiB\n");
}

// The program started in the background, its standard error in `err`.
std::unique_ptr<e2e::Background> start(const std::vector<std::string>& args,
                                       const e2e::TempDir& dir, const std::string& err) {
  e2e::RunOptions o;
  o.dir = dir.path();
  // The child takes this process's standard error: for its start, the file.
  const int saved = ::dup(2);
  const int file = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(file, 2);
  auto program = std::make_unique<e2e::Background>(args, o);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  return program;
}

// A FIFO that nothing writes to yet holds the start up, saying so; its
// writer's script then runs; SIGTERM ends the wait.
TEST(ScriptInput, AFifoWithNoWriterIsWaitedForAndSaidSo) {
  const std::string kWaiting =
      "sonovia: the script fifo is a FIFO that nothing writes to yet: waiting for its writer "
      "(SIGTERM ends the wait)\n";
  for (const bool written : {true, false}) {
    SCOPED_TRACE(written ? "a writer comes" : "SIGTERM");
    e2e::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    auto program = start({"--headless", "--script", "fifo"}, dir, dir.file("err.txt"));
    ASSERT_TRUE(e2e::wait_until("the line that the script's FIFO is waited for", [&] {
      return e2e::file_text(dir.file("err.txt")).find(kWaiting) != std::string::npos;
    })) << e2e::file_text(dir.file("err.txt"));
    if (written) {
      const int fd = ::open(dir.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const std::string script = "wait 10\nshot late.png\n";
      EXPECT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
      ::close(fd);
      EXPECT_EQ(program->wait_for(30s), 0);
      EXPECT_TRUE(std::filesystem::exists(dir.file("late.png")));
    } else {
      ::kill(program->pid(), SIGTERM);
      EXPECT_EQ(program->wait_for(30s), 128 + SIGTERM);
    }
    EXPECT_EQ(e2e::file_text(dir.file("err.txt")), kWaiting);
  }
}

// With the loopback there is no loop to measure: F12 in a script does
// nothing, as in the window, and never reaches the program as a key, so a
// response sweep under way goes on as if it had not been pressed.
TEST(ScriptInput, F12WithTheLoopbackLeavesASweepGoing) {
  const std::string sweep = e2e::kAfterTitle +
                            "key Down\nwait 50\nkey F2\nwait 700\n"
                            "key Up\nkey Up\nwait 50\nkey F3\nwait 700\nkey F10\nwait 300\n";
  // Each write of the F-number's low byte, at its device time in us.
  std::vector<std::pair<long, int>> frequencies[2];
  for (const bool pressed : {false, true}) {
    e2e::TempDir dir;
    const e2e::RunResult r = e2e::run_script(
        dir, sweep + (pressed ? "key F12\n" : "") + "wait 800\n", {"--trace-ports", "trace.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const probe::PortTrace t = probe::read_trace(dir.file("trace.txt"));
    for (const probe::RegWrite& w : t.to(0xA0))
      if (w.time_us < t.stop_us()) frequencies[pressed].push_back({w.time_us, w.value});
  }
  EXPECT_GT(frequencies[0].size(), 20u) << "the sweep steps through its points";
  EXPECT_EQ(frequencies[1].size(), frequencies[0].size());
  EXPECT_EQ(frequencies[1], frequencies[0]);
}

// With --input host in a window, `key F12` measures the sound loop again,
// as F12 does there: each measurement says its result on standard error.
// SDL's dummy drivers: no display, a capture of silence, so neither burst
// is answered.
TEST(Devices, F12InAScriptMeasuresTheSoundLoopAgain) {
  e2e::TempDir dir;
  // A measurement takes some 1.2 s and one under way lets F12 pass: the
  // first, from the start, is over by one of the two.
  dir.write("s.txt", "wait 3000\nkey F12\nwait 3000\nkey F12\nwait 3000\n");
  e2e::RunOptions o;
  o.dir = dir.path();
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  o.set_env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  const e2e::RunResult r = e2e::run({"--script", "s.txt", "--input", "host"}, o);
  if (r.status == 1 && r.err.find("no sound input") != std::string::npos)
    GTEST_SKIP() << "SDL's dummy driver has no capture here: " << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said = "sonovia: the sound loop did not answer its test burst";
  long measured = 0;
  for (std::size_t at = r.err.find(said); at != std::string::npos; at = r.err.find(said, at + 1))
    ++measured;
  EXPECT_GE(measured, 2) << r.err;
  EXPECT_LE(measured, 3) << r.err;
}

}  // namespace
