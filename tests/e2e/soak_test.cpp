// The soak: the real program, headless on its virtual clock, used at random
// for minutes of device time (hours with tools/soak.sh) by keys, clicks and
// drags from a seed, in a folder of its own for its files and printouts.
// Between two events of the program's main loop it checks that the far heap
// is whole, that it is back to its level whenever the main frame is the only
// window open, and at checkpoints that the screen is what a repaint of the
// open windows draws. The sanitizer build adds crashes and leaks to what it
// finds. SONOVIA_SOAK_SEED and SONOVIA_SOAK_SECONDS (of device time) choose
// another run; SONOVIA_SOAK_PICTURES the folder for the pictures of a screen
// that differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/keys.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "e2e/run.h"
#include "e2e/soak_checks.h"
#include "e2e/soak_user.h"
#include "pc/machine/command_line.h"

namespace {

struct Options {
  std::uint64_t seed = 1;
  double seconds = 600;  // of device time
  std::string pictures;
};

Options options() {
  Options o;
  if (const char* s = std::getenv("SONOVIA_SOAK_SEED")) o.seed = std::strtoull(s, nullptr, 10);
  if (const char* s = std::getenv("SONOVIA_SOAK_SECONDS")) o.seconds = std::strtod(s, nullptr);
  const char* pictures = std::getenv("SONOVIA_SOAK_PICTURES");
  o.pictures =
      pictures
          ? pictures
          : (std::filesystem::temp_directory_path() / ("sonovia-soak-" + std::to_string(o.seed)))
                .string();
  return o;
}

// The working directory for as long as it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  ~InDirectory() {
    std::error_code ec;
    std::filesystem::current_path(before_, ec);
  }

 private:
  std::filesystem::path before_;
};

// The checks, run where the program's own key hook runs: in the main loop,
// after an event was taken and before anything acts on it.
class Soak final : public pc::ServiceClient {
 public:
  Soak(pc::Machine& m, const Options& o)
      : m_(m),
        o_(o),
        user_(m, o.seed, m.clock().now() + static_cast<pc::Nanos>(o.seconds * pc::kSecond)) {
    current_ = this;
    m_.attach(*this);
    m_.attach(user_);
  }
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;
  ~Soak() override {
    m_.detach(user_);
    m_.detach(*this);
    current_ = nullptr;
  }

  // The program sets its key hook at start: the checks go in front of it.
  void serve(pc::Nanos) override {
    if (toolkit::interposer == app::Keys) toolkit::interposer = between_events;
  }

  const soak::RandomUser& user() const { return user_; }
  int heap_checks() const { return heap_checks_; }
  int screen_checks() const { return screen_checks_; }
  long events() const { return events_; }
  // The longest device time the main loop went without an event.
  pc::Nanos longest_quiet() const { return longest_quiet_; }

 private:
  static void between_events() {
    current_->check();
    app::Keys();
  }

  void check() {
    ++events_;
    const pc::Nanos now = m_.clock().now();
    longest_quiet_ = std::max(longest_quiet_, now - last_event_);
    last_event_ = now;
    if (!failure_.empty()) return;
    if (pc::heapcheck() == pc::_HEAPCORRUPT) fail("the far heap is corrupt");
    const std::vector<soak::Xv_opaque> frames = soak::stack_bottom_up();
    bool screen = user_.take_check_request();
    bool last = false;
    if (frames.size() == 1 && frames[0] == app::frame1) {
      ++heap_checks_;
      const soak::HeapLevel level = soak::heap_level(m_);
      if (!baseline_) baseline_ = level;
      if (const std::string d = soak::level_changes(*baseline_, level); !d.empty())
        fail("the far heap is not back to its level with only the main frame open: " + d);
      if (toolkit::Pmove != nullptr || toolkit::Ptemp != nullptr)
        fail("a picture of a move is still held with only the main frame open");
      if (user_.tidying()) {
        screen = true;
        last = user_.tidied();
      }
    }
    if (screen && failure_.empty()) {
      ++screen_checks_;
      const std::string pictures = o_.pictures + "/check" + std::to_string(screen_checks_);
      const std::string d = soak::in_a_copy([&] {
        m_.detach(user_);
        m_.detach(*this);
        return soak::repaint_differences(m_, pictures);
      });
      if (!d.empty()) fail("the screen is not what a repaint draws:\n" + d);
    }
    if (!failure_.empty())
      user_.quit(failure_);
    else if (last)
      user_.quit("");
  }

  void fail(const std::string& what) {
    if (!failure_.empty()) return;
    failure_ = "seed " + std::to_string(o_.seed) + ", at " +
               std::to_string(m_.clock().now() / pc::kMillisecond) + " ms of device time, after " +
               std::to_string(user_.actions()) + " actions: " + what + "\nthe latest input:\n" +
               user_.recent();
  }

  static Soak* current_;
  pc::Machine& m_;
  Options o_;
  soak::RandomUser user_;
  std::optional<soak::HeapLevel> baseline_;
  std::string failure_;
  int heap_checks_ = 0, screen_checks_ = 0;
  long events_ = 0;
  pc::Nanos last_event_ = 0, longest_quiet_ = 0;
};
Soak* Soak::current_ = nullptr;

TEST(Soak, RandomUseLeavesTheHeapAndTheScreenAsARepaint) {
  const Options o = options();
  const auto started = std::chrono::steady_clock::now();
  e2e::TempDir dir;
  InDirectory in(dir.path());
  const pc::CommandLine cl =
      pc::parse_command_line({"sonovia", "--headless", "--lpt1", dir.file("printer.prn")});
  ASSERT_EQ(cl.action, pc::CommandLine::Action::Run) << cl.error;
  pc::Machine machine(cl.config);
  pc::CurrentMachine current(machine);
  Soak soak(machine, o);

  std::printf("soak: seed %llu, %.0f s of device time\n", static_cast<unsigned long long>(o.seed),
              o.seconds);
  std::fflush(stdout);
  std::optional<int> status;
  char name[] = "sonovia";
  char* argv[] = {name, nullptr};
  try {
    app::main(1, argv);
  } catch (const pc::ProgramExit& e) {
    status = e.status;
  }
  const double device_s = static_cast<double>(machine.clock().now()) / pc::kSecond;
  const double host_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const soak::Tally& t = soak.user().tally();
  std::printf(
      "soak: %.1f s of device time in %.1f s: %d actions (%d keys, %d clicks, %d drags, %d "
      "resizes, %d moves, %d waits), %ld events; every window but the main frame closed %d "
      "times; %d heap checks, %d screen checks; at most %.1f s between two events\n",
      device_s, host_s, soak.user().actions(), t.keys, t.clicks, t.drags, t.resizes, t.moves,
      t.waits, soak.events(), t.tidies, soak.heap_checks(), soak.screen_checks(),
      static_cast<double>(soak.longest_quiet()) / pc::kSecond);
  std::fflush(stdout);

  EXPECT_EQ(soak.user().why(), "");
  EXPECT_TRUE(soak.user().quit_asked())
      << "the program ended by itself after " << soak.user().actions() << " actions\n"
      << soak.user().recent();
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_GT(soak.screen_checks(), 0);
  EXPECT_GT(soak.heap_checks(), 1);
}

}  // namespace
