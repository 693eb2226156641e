// The window's host on SDL's dummy video driver, which cannot sleep until
// an event comes: the host's wait for input polls, and ends at an event or
// at its time, whichever is first.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run.h"
#include "host/sdl_host.h"
#include "pc/machine/machine_config.h"

namespace {

using Clock = std::chrono::steady_clock;

// The state of thread `tid` of this process as /proc shows it: 'S' while it
// sleeps, 'R' while it runs or waits for a processor.
char thread_state(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
}

TEST(SdlHostWait, OnADriverThatCannotSleepTheWaitEndsAtAnEventOrItsTime) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  host::WindowOptions config;
  config.sound_output = false;
  std::unique_ptr<host::Host> h;
  try {
    h = host::make_sdl_host(config);
  } catch (const host::Unavailable& e) {
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << e.what();
  }
  std::vector<base::Event> events;
  h->pump(events);  // what opening the window queued

  const auto t0 = Clock::now();
  h->wait_for_input(30'000'000);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(30)) << "nothing came: its whole time";

  // The event comes while the host waits: once this thread has gone into
  // the wait and sleeps there between its polls.
  const pid_t waiter = gettid();
  std::atomic<bool> waiting{false};
  testing::AssertionResult asleep = testing::AssertionFailure();
  std::thread sender([&] {
    asleep = e2e::wait_until("the host asleep in its wait",
                             [&] { return waiting.load() && thread_state(waiter) == 'S'; });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  const auto t1 = Clock::now();
  waiting = true;
  h->wait_for_input(20'000'000'000);
  const auto waited = Clock::now() - t1;
  sender.join();
  EXPECT_TRUE(asleep);
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the event ended the wait";
  h.reset();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
