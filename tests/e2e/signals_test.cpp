// Signals from outside: SIGTERM ends the program as "STOP" does; SIGINT is
// Ctrl-C, which the program's own break handler swallows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/run.h"
#include "port_trace.h"

namespace {

// Starts the program headless on a script that ends with a hundred days of
// device time, which an idle program takes minutes to pass.
pid_t start(const e2e::TempDir& dir, const std::string& first = "") {
  std::string days = first;
  for (int i = 0; i < 100; ++i) days += "wait 86400000\n";
  dir.write("day.txt", days);
  const std::string script = dir.file("day.txt"), trace = dir.file("trace.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    execl(SONOVIA_EXE, SONOVIA_EXE, "--headless", "--script", script.c_str(), "--trace-ports",
          trace.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 if the program is still running after `limit`.
int wait_for(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool still_running(pid_t pid) {
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

// The last value the trace shows written to FM register `reg`.
int last_fm_write(const std::string& trace, int reg) {
  std::ifstream in(trace);
  unsigned long long t = 0;
  unsigned port = 0, value = 0;
  int index = -1, last = -1;
  std::string line;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "%llu %x %x", &t, &port, &value) != 3) continue;
    if (port == 0x388) index = static_cast<int>(value);
    if (port == 0x389 && index == reg) last = static_cast<int>(value);
  }
  return last;
}

TEST(Signals, TerminateEndsTheProgramAsStopDoes) {
  e2e::TempDir dir;
  const pid_t pid = start(dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the title screen
  ASSERT_TRUE(still_running(pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid, std::chrono::seconds(20)), 0);
  EXPECT_EQ(last_fm_write(dir.file("trace.txt"), 0xB0), 0x00) << "stop keys voice 1 off";
}

// A response sweep runs until a key; SIGTERM ends it, and the program, as
// STOP does.
TEST(Signals, TerminateEndsASweepAndTheProgram) {
  e2e::TempDir dir;
  const pid_t pid = start(dir,
                          "wait 2700\nkey Down\nwait 50\nkey F2\nwait 700\n"
                          "key Up\nkey Up\nwait 50\nkey F3\nwait 700\nkey F10\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(still_running(pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid, std::chrono::seconds(20)), 0);
  EXPECT_EQ(last_fm_write(dir.file("trace.txt"), 0xB0), 0x00) << "stop keys voice 1 off";
  int samples = 0;
  for (const probe::PortWrite& w : probe::read_trace(dir.file("trace.txt")).writes)
    samples += w.port == 0x22C && w.value == 0x20;
  EXPECT_GT(samples, 1000) << "the sweep was measuring";
}

TEST(Signals, InterruptIsSwallowedByTheBreakHandler) {
  e2e::TempDir dir;
  const pid_t pid = start(dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(still_running(pid)) << "Ctrl-C does not end the program";
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for(pid, std::chrono::seconds(20)), 0);
}

}  // namespace
