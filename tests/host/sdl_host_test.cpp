// The window's host on SDL's dummy video driver, which cannot sleep until
// an event comes: the host's wait for input polls, and ends at an event or
// at its time, whichever is first.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/sdl_host.h"
#include "pc/machine/machine_config.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(SdlHostWait, OnADriverThatCannotSleepTheWaitEndsAtAnEventOrItsTime) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  pc::MachineConfig config;
  config.output = "none";
  std::unique_ptr<host::Host> h;
  try {
    h = host::make_sdl_host(config);
  } catch (const host::Unavailable& e) {
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << e.what();
  }
  std::vector<host::Event> events;
  h->pump(events);  // what opening the window queued

  const auto t0 = Clock::now();
  h->wait_for_input(30'000'000);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(30)) << "nothing came: its whole time";

  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  const auto t1 = Clock::now();
  h->wait_for_input(20'000'000'000);
  const auto waited = Clock::now() - t1;
  sender.join();
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the event ended the wait";
  h.reset();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
